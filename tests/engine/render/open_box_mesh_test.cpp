// Cubes and floor plates without the sides they share with a neighbour, by their built-in names.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/builtin_meshes.h"
#include "engine/render/mesh_library.h"

namespace {

// Faces of a flat-faced box whose normal points along `axis` (+1 or -1 on x, y or z).
int FacesAlong(const engine::MeshData& mesh, const glm::vec3& axis) {
    // Each flat face has four vertices of its own that share its normal, so a whole cube gives 4
    // matches per axis and 4 / 4 = 1 face. The 0.99 threshold absorbs rounding in the normals.
    int vertices = 0;
    for (const engine::Vertex& v : mesh.vertices)
        if (glm::dot(v.normal, axis) > 0.99f) ++vertices;
    return vertices / 4;
}

struct OpenCase {
    // Bit mask of kCubeSide values joined with |; 0 omits nothing. The four flags below spell out
    // the expected result by hand, so the test does not decode the mask itself.
    unsigned omitted;
    bool posX, negX, posZ, negZ;  // sides left
};

class OpenBoxTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenBoxTest, LeavesOutExactlyTheNamedSidesAndKeepsTopAndBottom) {
    const OpenCase c = GetParam();
    // Cube and plate read the mask the same way, so one set of expectations serves both.
    for (const engine::MeshData& mesh : {engine::MakeOpenCube(c.omitted), engine::MakeOpenPlate(c.omitted)}) {
        EXPECT_EQ(FacesAlong(mesh, {1, 0, 0}), c.posX ? 1 : 0);
        EXPECT_EQ(FacesAlong(mesh, {-1, 0, 0}), c.negX ? 1 : 0);
        EXPECT_EQ(FacesAlong(mesh, {0, 0, 1}), c.posZ ? 1 : 0);
        EXPECT_EQ(FacesAlong(mesh, {0, 0, -1}), c.negZ ? 1 : 0);
        EXPECT_EQ(FacesAlong(mesh, {0, 1, 0}), 1);
        EXPECT_EQ(FacesAlong(mesh, {0, -1, 0}), 1);
        // Each bool adds 0 or 1 to the top and bottom: without +x and -x that is 2 + 0 + 0 + 1 + 1
        // = 4 faces, or 8 triangles.
        const int faces = 2 + c.posX + c.negX + c.posZ + c.negZ;
        EXPECT_EQ(mesh.TriangleCount(), static_cast<size_t>(faces * 2));
        ASSERT_EQ(mesh.submeshes.size(), 1u);
        // The submesh range must shrink with the index list, or a draw would read past its end.
        EXPECT_EQ(mesh.submeshes[0].indexCount, mesh.indices.size());
    }
}

// Covers no side, single sides on both axes, an opposite pair and all four.
INSTANTIATE_TEST_SUITE_P(Sides, OpenBoxTest,
                         ::testing::Values(OpenCase{0, true, true, true, true},
                                           OpenCase{engine::kCubeSidePosX, false, true, true, true},
                                           OpenCase{engine::kCubeSideNegZ, true, true, true, false},
                                           OpenCase{engine::kCubeSidePosX | engine::kCubeSideNegX, false,
                                                    false, true, true},
                                           OpenCase{engine::kAllCubeSides, false, false, false, false}));

TEST(OpenBoxTest, TheWholeCubeIsUnchangedFaceForFace) {
    // Every open cube's faces are the whole cube's, so a wall of them shades like the cubes it replaces.
    const engine::MeshData whole = engine::MakeCube();
    const engine::MeshData open = engine::MakeOpenCube(engine::kCubeSidePosZ);
    // Six faces of four vertices: corners are not shared, because each face needs its own normal.
    ASSERT_EQ(whole.vertices.size(), 24u);
    size_t matched = 0;
    for (const engine::Vertex& v : open.vertices)
        for (const engine::Vertex& w : whole.vertices)
            if (v.position == w.position && v.normal == w.normal && v.uv == w.uv) {
                // The break counts an open vertex once at most, so the totals agree only if every
                // one has a twin. The comparison is exact, so both builders must produce identical
                // floats.
                ++matched;
                break;
            }
    EXPECT_EQ(matched, open.vertices.size());
    // Dropping +z does not shrink the bounds, since the top and bottom faces still reach that
    // edge.
    EXPECT_EQ(open.boundsMin, whole.boundsMin);
    EXPECT_EQ(open.boundsMax, whole.boundsMax);
}

TEST(OpenBoxTest, NamesResolveToTheirMeshes) {
    // Mask 0 maps to the plain name; "cube_open_0" is refused below, so the whole cube has a
    // single spelling.
    EXPECT_EQ(engine::MeshLibrary::OpenCubeName(0), "cube");
    EXPECT_EQ(engine::MeshLibrary::OpenPlateName(0), "plate");
    for (unsigned sides = 1; sides <= engine::kAllCubeSides; ++sides) {
        const std::string& cube = engine::MeshLibrary::OpenCubeName(sides);
        const std::string& plate = engine::MeshLibrary::OpenPlateName(sides);
        EXPECT_EQ(cube, "cube_open_" + std::to_string(sides));
        EXPECT_TRUE(engine::MeshLibrary::IsBuiltin(cube));
        EXPECT_TRUE(engine::MeshLibrary::IsBuiltin(plate));
        auto mesh = engine::MeshLibrary::Get(cube);
        ASSERT_NE(mesh, nullptr) << cube;
        EXPECT_EQ(mesh->TriangleCount(), engine::MakeOpenCube(sides).TriangleCount());
        // Casts as the whole cube: the shadow pass keeps one batch for a wall of them.
        EXPECT_EQ(mesh->shadowProxy, engine::MeshLibrary::Get("cube"));
        ASSERT_NE(engine::MeshLibrary::Get(plate), nullptr) << plate;
    }
}

TEST(OpenBoxTest, MalformedNamesAreNotBuiltin) {
    // The number is in turn missing, zero, above the mask range, zero-padded, followed by text,
    // negative and too big for 32 bits.
    for (const char* name : {"cube_open_", "cube_open_0", "cube_open_16", "cube_open_05", "cube_open_3x",
                             "plate_open_-1", "cube_open_99999999999"})
        EXPECT_FALSE(engine::MeshLibrary::IsBuiltin(name)) << name;
}

TEST(OpenBoxTest, SharedSidesFaceTheNeighbours) {
    // An L of three cells: (0, 0), (1, 0) and (0, 1).
    const auto filled = [](int x, int z) {
        return (x == 0 && z == 0) || (x == 1 && z == 0) || (x == 0 && z == 1);
    };
    // Cell (0, 0) has neighbours at x + 1 and z + 1, hence two bits. The other two cells touch
    // each other only diagonally, which shares no side, so each reports just the side towards (0,
    // 0).
    EXPECT_EQ(engine::SharedCubeSides(0, 0, filled), engine::kCubeSidePosX | engine::kCubeSidePosZ);
    EXPECT_EQ(engine::SharedCubeSides(1, 0, filled), engine::kCubeSideNegX);
    EXPECT_EQ(engine::SharedCubeSides(0, 1, filled), engine::kCubeSideNegZ);
    // An empty cell with no filled neighbour shares nothing.
    EXPECT_EQ(engine::SharedCubeSides(5, 5, filled), 0u);
}

}  // namespace
