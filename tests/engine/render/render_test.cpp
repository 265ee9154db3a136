// Mesh generation, batching and shadow fitting: everything the renderer decides without a GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/render/builtin_meshes.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/render/shadow_fit.h"
#include "engine/render/voxel_mesh.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Positions rounded to a grid so vertices duplicated per face compare equal.
using Key3 = std::tuple<long, long, long>;
Key3 Quantize(const glm::vec3& p) {
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

// A closed surface with consistent winding has every directed edge exactly once, and its reverse once.
bool IsClosedAndConsistent(const MeshData& mesh, std::string& why) {
    // Counts how often each directed edge occurs, by position and not by vertex index. Faces with
    // their own normals keep separate vertices along a shared edge, so comparing indices would
    // report every such edge as open.
    std::map<std::pair<Key3, Key3>, int> edges;
    // Written as t + 2 < size so that an empty mesh skips the loop without unsigned underflow, and
    // a trailing incomplete triangle is ignored. An empty mesh therefore counts as closed.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            Key3 a = Quantize(mesh.vertices[mesh.indices[t + e]].position);
            Key3 b = Quantize(mesh.vertices[mesh.indices[t + (e + 1) % 3]].position);
            if (a == b) continue;  // a degenerate edge of a collapsed grid cell
            ++edges[{a, b}];
        }
    // A single quad shows both outcomes: its diagonal is walked once each way by the two triangles
    // and passes, while its four outer edges have no reverse and fail. A count of 2 in one
    // direction means that two neighbouring triangles wind oppositely, or that faces overlap.
    for (const auto& [edge, count] : edges) {
        auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1) {
            // The reason is written only on failure and describes the first bad edge in key order;
            // on success the caller's string is left as it was.
            why = "edge used " + std::to_string(count) + " time(s), reverse " +
                  std::to_string(reverse == edges.end() ? 0 : reverse->second);
            return false;
        }
    }
    return true;
}

// One row of the mesh table: how to build the mesh and the exact counts to expect. The builder is
// a std::function so that plain functions and lambdas fit alike; the lambdas supply arguments,
// including defaults that a bare function pointer would lose.
struct MeshCase {
    const char* name;
    std::function<MeshData()> make;
    size_t vertices;
    size_t indices;
    // Turns on the edge check. An open surface such as the quad has to leave it false, as its
    // border edges have no partner.
    bool closed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the mesh name in failures
// instead of the raw bytes of the struct, so it must stay in the same namespace as MeshCase.
void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltinMeshTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(BuiltinMeshTest, CountsNormalsWindingAndBounds) {
    const MeshCase& c = GetParam();
    MeshData mesh = c.make();
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    EXPECT_EQ(mesh.indices.size(), c.indices);
    // Fatal, because the next two lines index the first submesh. Together they require that one
    // submesh to span the whole index buffer.
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    EXPECT_EQ(mesh.submeshes[0].indexStart, 0u);
    EXPECT_EQ(mesh.submeshes[0].indexCount, mesh.indices.size());

    // Meshes must fit the unit cube centred on the origin, and the stored bounds must contain each
    // vertex. The bounds are only checked for being large enough here, not for being tight.
    for (const Vertex& v : mesh.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(v.position[a], -0.5f - 1e-5f);
            EXPECT_LE(v.position[a], 0.5f + 1e-5f);
            EXPECT_GE(v.position[a], mesh.boundsMin[a] - 1e-6f);
            EXPECT_LE(v.position[a], mesh.boundsMax[a] + 1e-6f);
        }
    }
    // Every triangle faces the way its vertices' normals point.
    int backwards = 0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        ASSERT_LT(mesh.indices[t + 2], mesh.vertices.size());
        const Vertex& a = mesh.vertices[mesh.indices[t]];
        const Vertex& b = mesh.vertices[mesh.indices[t + 1]];
        const Vertex& d = mesh.vertices[mesh.indices[t + 2]];
        // The sum is left unnormalised: it only supplies a direction to compare the winding with.
        // Using three normals and not one keeps the comparison fair on curved parts, where each
        // vertex normal leans away from the flat face.
        glm::vec3 n = a.normal + b.normal + d.normal;
        // The cross product's length is twice the triangle's area. A triangle with no area has no
        // facing direction, so it is passed over instead of being counted as backwards.
        if (glm::length(glm::cross(b.position - a.position, d.position - a.position)) < 1e-9f) continue;
        if (!FrontFacing(a.position, b.position, d.position, n)) ++backwards;
    }
    // Checked once after the loop, so a mesh with inverted winding gives one failure with a count
    // and not one per triangle.
    EXPECT_EQ(backwards, 0) << c.name;
    if (c.closed) {
        std::string why;
        EXPECT_TRUE(IsClosedAndConsistent(mesh, why)) << c.name << ": " << why;
    }
}

// Counts are spelled out so they can be checked by hand. The cylinder has 42 side vertices plus 2
// * 21 for the caps, 84 in all, and 120 + 120 = 240 indices. For a rounded cube with second
// argument s, a face side has 2 * (s + 1) points: 2 gives 6 points, hence 36 vertices and 25 cells
// a face, and 4 gives 10 points, hence 100 and 81. The final lambda turns the name into the test's
// suffix, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Meshes, BuiltinMeshTest,
    ::testing::Values(
        MeshCase{"cube", MakeCube, 24, 36, true}, MeshCase{"plate", MakePlate, 24, 36, true},
        MeshCase{"quad", MakeQuad, 4, 6, false},
        // Two crossing bars, each a closed box.
        MeshCase{"cross", MakeCross, 48, 72, false},
        // Side seam duplicated, plus two caps with a centre each.
        MeshCase{"cylinder", [] { return MakeCylinder(20); }, 42 + 2 * 21, 20 * 6 + 2 * 20 * 3, true},
        // Per face a 4 x 4 grid: two bands of two points.
        MeshCase{"rounded_cube", [] { return MakeRoundedCube(); }, 6 * 16, 6 * 9 * 6, true},
        // Per face a 6 x 6 grid (two bands of three points).
        MeshCase{"rounded_cube_2", [] { return MakeRoundedCube(0.1f, 2); }, 6 * 36, 6 * 25 * 6, true},
        MeshCase{"rounded_cube_fine", [] { return MakeRoundedCube(0.25f, 4); }, 6 * 100, 6 * 81 * 6, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundedCubeTest, EdgesAreRoundedWithTheRadius) {
    const float radius = 0.1f;
    MeshData mesh = MakeRoundedCube(radius, 3);
    EXPECT_NEAR(mesh.boundsMin.x, -0.5f, 1e-5f);
    EXPECT_NEAR(mesh.boundsMax.y, 0.5f, 1e-5f);
    const float inner = 0.5f - radius;
    int bevelled = 0;
    for (const Vertex& v : mesh.vertices) {
        // Clamping gives the closest point of the inner box, which reaches 0.4 on each axis. A
        // flat-face vertex at (0.5, 0.4, 0.4) gets the core (0.4, 0.4, 0.4), at distance 0.1, so
        // the same test serves faces, edges and corners.
        glm::vec3 core = glm::clamp(v.position, glm::vec3(-inner), glm::vec3(inner));
        // Every vertex lies on the inner box grown by the radius, its normal pointing away from the box.
        EXPECT_NEAR(glm::distance(v.position, core), radius, 1e-4f);
        glm::vec3 out = glm::normalize(v.position - core);
        // A dot product above 0.9999 allows the normal to stray by less than one degree.
        EXPECT_GT(glm::dot(out, v.normal), 0.9999f);
        float largest = std::max({std::abs(v.normal.x), std::abs(v.normal.y), std::abs(v.normal.z)});
        // A largest component under 0.95 means the normal is tilted more than about 18 degrees
        // from its nearest axis.
        if (largest < 0.95f) ++bevelled;
    }
    // A visible bevel: many vertices turn their normals well away from the face axes.
    EXPECT_GT(bevelled, static_cast<int>(mesh.vertices.size() / 3));
    // Round the top front edge the normals turn through 45 degrees, on the arc of the radius.
    bool foundEdge = false;
    // Each component of a unit normal at 45 degrees is about 0.7071, so the expected y and z are
    // 0.4 + 0.1 * 0.7071, about 0.4707.
    const float diagonal = std::sqrt(0.5f);
    for (const Vertex& v : mesh.vertices)
        if (std::abs(v.normal.x) < 1e-4f && std::abs(v.normal.y - diagonal) < 1e-3f &&
            std::abs(v.normal.z - diagonal) < 1e-3f) {
            EXPECT_NEAR(v.position.y, inner + radius * diagonal, 1e-4f);
            EXPECT_NEAR(v.position.z, inner + radius * diagonal, 1e-4f);
            foundEdge = true;
        }
    // Without the flag the loop above would pass silently when no vertex matched.
    EXPECT_TRUE(foundEdge) << "no vertex at 45 degrees round the top front edge";
}

// --- voxel meshes ---

size_t FaceCount(const MeshData& mesh, size_t part) {
    // A voxel face is two triangles, so six indices. The at() call throws for a missing part,
    // which fails the test instead of reading past the submeshes.
    return mesh.submeshes.at(part).indexCount / 6;
}

TEST(VoxelMeshTest, HiddenFacesAreCulledWhateverTheirParts) {
    struct Case {
        const char* what;
        std::vector<VoxelCell> cells;
        std::vector<size_t> facesPerPart;
    };
    // Alternating parts by the parity of x + y + z puts touching cells in different parts, so each
    // hidden face of the block lies between two parts and culling within a part alone would remove
    // nothing.
    std::vector<VoxelCell> solid;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) solid.push_back({x, y, z, (x + y + z) % 2});
    // Cells read x, y, z, part. Two touching cubes have 12 faces and lose the two that meet,
    // leaving 10, or 5 each when the parts differ. The number of submeshes follows the highest
    // part in use, so parts 0 and 2 still give three, the middle one empty.
    const Case cases[] = {
        {"one cube", {{0, 0, 0, 0}}, {6}},
        {"two neighbours, one part", {{0, 0, 0, 0}, {1, 0, 0, 0}}, {10}},
        {"two neighbours, two parts", {{0, 0, 0, 0}, {1, 0, 0, 1}}, {5, 5}},
        {"diagonal cells share no face", {{0, 0, 0, 0}, {1, 1, 0, 0}}, {12}},
        {"a part without cells keeps its slot", {{0, 0, 0, 0}, {5, 0, 0, 2}}, {6, 0, 6}},
        {"negative coordinates", {{-1, -2, -3, 0}, {-1, -2, -2, 0}}, {10}},
        {"duplicate cell keeps its first part", {{0, 0, 0, 1}, {0, 0, 0, 0}}, {0, 6}},
    };
    for (const Case& c : cases) {
        MeshData mesh = BuildVoxelMesh(c.cells);
        ASSERT_EQ(mesh.submeshes.size(), c.facesPerPart.size()) << c.what;
        size_t total = 0;
        for (size_t p = 0; p < c.facesPerPart.size(); ++p) {
            EXPECT_EQ(FaceCount(mesh, p), c.facesPerPart[p]) << c.what << " part " << p;
            total += c.facesPerPart[p];
        }
        // Each face owns four vertices, even where it meets a face of the same cell or part,
        // because corners are not shared.
        EXPECT_EQ(mesh.vertices.size(), total * 4) << c.what;
        EXPECT_EQ(mesh.indices.size(), total * 6) << c.what;
    }

    MeshData cube = BuildVoxelMesh(solid);
    ASSERT_EQ(cube.submeshes.size(), 2u);
    EXPECT_EQ(FaceCount(cube, 0) + FaceCount(cube, 1), 6u * 9u) << "only the outer surface of a 3x3x3 block";
    // Cells are centred on whole coordinates, so cells 0 to 2 reach from -0.5 to 2.5. These values
    // are exact in floating point, which allows plain equality.
    EXPECT_EQ(cube.boundsMin, glm::vec3(-0.5f));
    EXPECT_EQ(cube.boundsMax, glm::vec3(2.5f));
    std::string why;
    // The check walks the whole index buffer, so edges between faces of different parts must match
    // up as well.
    EXPECT_TRUE(IsClosedAndConsistent(cube, why)) << why;
}

TEST(VoxelMeshTest, FacesPointOutOfTheirCellIntoEmptySpace) {
    // Two stacked cells of different parts and one standing apart, with part 1 listed first, so
    // the output has to be regrouped by part and not follow the input order.
    std::vector<VoxelCell> cells{{0, 0, 0, 1}, {0, 1, 0, 0}, {2, 0, 0, 1}};
    // Exact float comparison works because callers round first and cell coordinates are whole
    // numbers.
    auto filled = [&](glm::vec3 c) {
        for (const VoxelCell& v : cells)
            if (glm::vec3(v.x, v.y, v.z) == c) return true;
        return false;
    };
    MeshData mesh = BuildVoxelMesh(cells);
    // Submeshes must follow one another without gaps or overlap. Here part 0 has 5 faces, so 30
    // indices, part 1 starts at 30 with 11 faces, and the end is 96.
    uint32_t next = 0;
    for (const Submesh& s : mesh.submeshes) {
        EXPECT_EQ(s.indexStart, next);
        next += s.indexCount;
    }
    EXPECT_EQ(next, mesh.indices.size());
    // Four vertices a face: the face centre minus half the normal is its cell, plus half is empty.
    for (size_t f = 0; f + 3 < mesh.vertices.size(); f += 4) {
        // For the top face of the cell at (0, 1, 0) the centre is (0, 1.5, 0): half a normal back
        // gives the filled (0, 1, 0), half a normal on gives the empty (0, 2, 0).
        glm::vec3 centre(0.0f);
        for (size_t k = 0; k < 4; ++k) centre += mesh.vertices[f + k].position * 0.25f;
        glm::vec3 n = mesh.vertices[f].normal;
        EXPECT_TRUE(filled(glm::round(centre - n * 0.5f)));
        EXPECT_FALSE(filled(glm::round(centre + n * 0.5f)));
    }
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[t]];
        EXPECT_TRUE(FrontFacing(a.position, mesh.vertices[mesh.indices[t + 1]].position,
                                mesh.vertices[mesh.indices[t + 2]].position, a.normal));
    }
}

TEST(VoxelMeshTest, NegativePartsAreSkippedWithAWarning) {
    ScopedLogCapture log;
    // The cells touch, so if the rejected one still counted as occupied its neighbour would show 5
    // faces instead of 6.
    MeshData mesh = BuildVoxelMesh({{0, 0, 0, -1}, {1, 0, 0, 0}});
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    EXPECT_EQ(FaceCount(mesh, 0), 6u) << "the skipped cell hides no face of its neighbour";
    EXPECT_TRUE(log->Contains(LogSeverity::Warning, "negative part"));
    EXPECT_TRUE(BuildVoxelMesh({}).submeshes.empty());
}

TEST(MeshLibraryTest, BuiltinsAreSharedAndUnknownNamesWarnOnce) {
    ScopedLogCapture log;
    auto a = MeshLibrary::Get("rounded_cube");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, MeshLibrary::Get("rounded_cube"));
    // The proxy must be the very cube that the library hands out, so that both meshes' shadows can
    // share a batch. The cube itself has no proxy, which ends the chain.
    EXPECT_EQ(a->shadowProxy, MeshLibrary::Get("cube"));
    EXPECT_EQ(MeshLibrary::Get("cube")->shadowProxy, nullptr);
    for (const char* name : {"cube", "rounded_cube", "plate", "cylinder", "cross", "quad"}) {
        EXPECT_TRUE(MeshLibrary::IsBuiltin(name));
        EXPECT_NE(MeshLibrary::Get(name), nullptr) << name;
    }
    // Asked for twice on purpose: both calls return null, but only the first may log.
    EXPECT_EQ(MeshLibrary::Get("no_such_mesh_xyz"), nullptr);
    EXPECT_EQ(MeshLibrary::Get("no_such_mesh_xyz"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Warning, "no_such_mesh_xyz"), 1u);

    auto custom = std::make_shared<MeshData>(BuildVoxelMesh({{0, 0, 0, 0}}));
    MeshLibrary::Register("test_voxel_model", custom);
    EXPECT_EQ(MeshLibrary::Get("test_voxel_model"), custom);
    // Registering a name again replaces the earlier mesh. The pair of Unregister calls then shows
    // that only a removal that found something returns true.
    auto replacement = std::make_shared<MeshData>(MakeQuad());
    MeshLibrary::Register("test_voxel_model", replacement);
    EXPECT_EQ(MeshLibrary::Get("test_voxel_model"), replacement);
    EXPECT_TRUE(MeshLibrary::Unregister("test_voxel_model"));
    EXPECT_FALSE(MeshLibrary::Unregister("test_voxel_model"));
}

// --- batching ---

class RenderQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.GetScreen().width = 540;
        world_.GetScreen().height = 960;
        Node* cam = world_.CreateNode("Main Camera");
        // High above the near edge, looking down at the whole 21 x 21 board.
        cam->SetPosition({10, 45, -15});
        cam->SetEulerAngles({70, 0, 0});
        camera_ = cam->AddComponent<Camera>();
    }

    Material* MakeMaterial(const std::string& shader, glm::vec4 color) {
        materials_.push_back(
            std::make_unique<Material>("m" + std::to_string(materials_.size()), shader, color));
        return materials_.back().get();
    }

    // Returns the renderer so that a test can change one setting on a cube that is otherwise like
    // the rest.
    MeshRenderer* AddCube(glm::vec3 position, Material* material, const std::string& mesh = "cube") {
        Node* n = world_.CreateNode("cube");
        n->SetPosition(position);
        auto* r = n->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetSharedMaterial(material);
        return r;
    }

    World world_;
    Camera* camera_ = nullptr;
    // Held by unique_ptr so that the raw pointers given out by MakeMaterial stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Material>> materials_;
};

TEST_F(RenderQueueTest, ABoardOfCubesInThreeColoursIsOneBatchWithPerInstanceColours) {
    Material* colours[3] = {MakeMaterial("standard", {1, 0, 0, 1}), MakeMaterial("standard", {0, 1, 0, 1}),
                            MakeMaterial("standard", {0, 0, 1, 1})};
    std::map<std::pair<int, int>, glm::vec4> expected;
    for (int x = 0; x < 21; ++x)
        for (int z = 0; z < 21; ++z) {
            // As 7 leaves remainder 1 when divided by 3, this equals (x + z) % 3: neighbouring
            // cubes always differ in colour, so merging only runs of equal materials would not
            // give one batch.
            Material* m = colours[(x * 7 + z) % 3];
            AddCube({x, 0, z}, m);
            expected[{x, z}] = m->Color();
        }
    RenderQueue q;
    q.Build(world_, camera_);
    ASSERT_EQ(q.opaque.size(), 1u);
    EXPECT_TRUE(q.transparent.empty());
    EXPECT_EQ(q.opaque[0].instances.size() + q.culledCount, 441u);
    EXPECT_EQ(q.culledCount, 0u) << "the camera sees the whole board";
    for (const InstanceData& d : q.opaque[0].instances) {
        // The fourth column of the model matrix is the translation, which leads each instance back
        // to its cell and the colour recorded for it.
        glm::vec3 p(d.model[3]);
        EXPECT_EQ(d.color, (expected[{static_cast<int>(p.x), static_cast<int>(p.z)}]));
    }
    ASSERT_EQ(q.shadowCasters.size(), 1u);
    EXPECT_EQ(q.shadowCasters[0].models.size(), 441u);
    EXPECT_EQ(q.casterBounds.size(), 441u);
    EXPECT_NEAR(q.receiverBounds.min.x, -0.5f, 1e-5f);
    EXPECT_NEAR(q.receiverBounds.max.z, 20.5f, 1e-5f);
}

TEST_F(RenderQueueTest, ShaderTextureMeshAndShadowSettingsSplitBatches) {
    Material* lit = MakeMaterial("standard", {1, 1, 1, 1});
    Material* unlit = MakeMaterial("unlit", {1, 1, 1, 1});
    Material* glass = MakeMaterial("transparent", {1, 1, 1, 0.5f});
    Sprite sprite("tex.png", 1, 1, {255, 255, 255, 255});
    Material* textured = MakeMaterial("standard", {1, 1, 1, 1});
    textured->SetMainTexture(&sprite);

    // The expected batch indices below follow the order in which these cubes are added, so
    // inserting or moving a line shifts them.
    AddCube({0, 0, 0}, lit);
    AddCube({1, 0, 0}, lit)->GetMaterial()->SetColor({0.2f, 0.3f, 0.4f, 1});  // own copy: same batch
    AddCube({2, 0, 0}, unlit);
    AddCube({3, 0, 0}, textured);
    AddCube({4, 0, 0}, lit, "rounded_cube");
    AddCube({5, 0, 0}, lit)->receiveShadows = false;
    AddCube({6, 0, 0}, glass);
    AddCube({7, 0, 0}, glass)->castShadows = false;

    RenderQueue q;
    q.Build(world_, camera_);
    // lit cube (2 instances), unlit, textured, rounded, no-receive.
    ASSERT_EQ(q.opaque.size(), 5u);
    EXPECT_EQ(q.opaque[0].instances.size(), 2u);
    EXPECT_EQ(q.opaque[0].instances[1].color, glm::vec4(0.2f, 0.3f, 0.4f, 1));
    EXPECT_EQ(q.opaque[1].shader, ShaderKind::Unlit);
    EXPECT_EQ(q.opaque[2].texture, &sprite);
    EXPECT_FALSE(q.opaque[4].receiveShadows);
    ASSERT_EQ(q.transparent.size(), 1u);
    EXPECT_EQ(q.transparent[0].instances.size(), 2u);
    // Six opaque and two transparent instances. Turning off castShadows does not split the
    // transparent batch; it only removes one caster, leaving 7 of 8, so the other glass cube does
    // cast.
    EXPECT_EQ(q.instanceCount, 8u);
    size_t casters = 0;
    for (const auto& s : q.shadowCasters) casters += s.models.size();
    EXPECT_EQ(casters, 7u);
    ASSERT_EQ(q.shadowCasters.size(), 1u) << "the rounded cube casts with its plain-cube proxy";
    EXPECT_EQ(q.shadowCasters[0].mesh, MeshLibrary::Get("cube"));
}

TEST_F(RenderQueueTest, InactiveDisabledAndUnseenRenderersAreNotDrawn) {
    Material* m = MakeMaterial("standard", {1, 1, 1, 1});
    AddCube({0, 0, 0}, m);
    AddCube({1, 0, 0}, m)->GetNode()->SetActive(false);
    AddCube({2, 0, 0}, m)->SetEnabled(false);
    AddCube({3, 0, 0}, m)->SetMesh("no_such_mesh_for_queue");
    AddCube({10, 0, -60}, m);  // behind the camera: culled, but it still casts a shadow
    ScopedLogCapture quiet;

    RenderQueue q;
    q.Build(world_, camera_);
    ASSERT_EQ(q.opaque.size(), 1u);
    EXPECT_EQ(q.opaque[0].instances.size(), 1u);
    // Counts only what the camera rejected. The inactive, disabled and meshless renderers are
    // dropped earlier and appear in neither the cull count nor the casters.
    EXPECT_EQ(q.culledCount, 1u);
    ASSERT_EQ(q.shadowCasters.size(), 1u);
    EXPECT_EQ(q.shadowCasters[0].models.size(), 2u);

    q.Build(world_, nullptr);  // no camera: nothing is culled
    // Two and not three: building again with the same queue starts from empty lists, and the cube
    // behind the camera is now included.
    EXPECT_EQ(q.opaque[0].instances.size(), 2u);
}

TEST_F(RenderQueueTest, VoxelPartsDrawWithTheirOwnMaterialsAndTransparentOnesFarFirst) {
    MeshLibrary::Register(
        "queue_test_model",
        std::make_shared<MeshData>(BuildVoxelMesh({{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}})));
    Node* n = world_.CreateNode("model");
    n->SetPosition({10, 0, 10});
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh("queue_test_model");
    r->SetSharedMaterial(0, MakeMaterial("standard", {1, 0, 0, 1}));
    r->SetSharedMaterial(1, MakeMaterial("unlit", {0, 1, 0, 1}));
    // Part 2 has no material: it draws in white.

    Material* glass = MakeMaterial("transparent", {1, 1, 1, 0.5f});
    // Added near, far, middle, so neither insertion order nor its reverse gives the expected 18,
    // 10, 2. The camera sits at z = -15, so a larger z is farther away; far ones come first
    // because blending needs what lies behind to be drawn already.
    AddCube({10, 0, 2}, glass);   // near
    AddCube({10, 0, 18}, glass);  // far
    AddCube({10, 0, 10}, glass);

    RenderQueue q;
    q.Build(world_, camera_);
    ASSERT_EQ(q.opaque.size(), 3u);
    EXPECT_EQ(q.opaque[0].submesh, 0u);
    EXPECT_EQ(q.opaque[0].instances[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(q.opaque[1].submesh, 1u);
    EXPECT_EQ(q.opaque[1].shader, ShaderKind::Unlit);
    EXPECT_EQ(q.opaque[2].instances[0].color, glm::vec4(1.0f));
    ASSERT_EQ(q.transparent.size(), 1u);
    ASSERT_EQ(q.transparent[0].instances.size(), 3u);
    EXPECT_EQ(q.transparent[0].instances[0].model[3].z, 18.0f);
    EXPECT_EQ(q.transparent[0].instances[1].model[3].z, 10.0f);
    EXPECT_EQ(q.transparent[0].instances[2].model[3].z, 2.0f);
    // The library outlives the test, so the name is removed to keep it from later tests.
    MeshLibrary::Unregister("queue_test_model");
}

TEST(ShaderKindTest, NamesMapToKindsAndUnknownOnesWarnOnce) {
    ScopedLogCapture log;
    EXPECT_EQ(ShaderKindOf("standard"), ShaderKind::Standard);
    EXPECT_EQ(ShaderKindOf("unlit"), ShaderKind::Unlit);
    EXPECT_EQ(ShaderKindOf("transparent"), ShaderKind::Transparent);
    // An unknown name falls back to Standard on both calls, and the repeat adds no second warning.
    EXPECT_EQ(ShaderKindOf("toon_test_shader"), ShaderKind::Standard);
    EXPECT_EQ(ShaderKindOf("toon_test_shader"), ShaderKind::Standard);
    EXPECT_EQ(log->Count(LogSeverity::Warning, "toon_test_shader"), 1u);
}

TEST(BoundsTest, TransformedBoxCoversTheRotatedCorners) {
    // Read right to left: the box is stretched to 2 along x, turned about y, then moved. Its
    // turned width is (2 + 1) * cos 45, about 2.12.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 1, 0)) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 1));
    Bounds b = Bounds::Transformed(glm::vec3(-0.5f), glm::vec3(0.5f), m);
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the high or low side of one axis: i = 5 gives x and z at 0.5 and y
        // at -0.5.
        glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        glm::vec3 w(m * glm::vec4(corner, 1.0f));
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(b.min[a], w[a] + 1e-5f);
            EXPECT_GE(b.max[a], w[a] - 1e-5f);
        }
    }
    // Tight: the box is the corners' own extent.
    EXPECT_NEAR(b.max.x - b.min.x, 3.0f * std::sqrt(0.5f), 1e-4f);
    // Turning about y leaves the height at 1. These size checks matter because an oversized box
    // would pass the corner loop.
    EXPECT_NEAR(b.max.y - b.min.y, 1.0f, 1e-5f);
}

TEST(FrustumTest, KeepsBoxesInViewAndDropsOnesOutside) {
    World world;
    Node* n = world.CreateNode("cam");
    auto* cam = n->AddComponent<Camera>();
    Frustum f(cam->ProjectionMatrix() * cam->ViewMatrix());
    auto box = [](glm::vec3 c, float h) {
        Bounds b;
        b.Add(c - h);
        b.Add(c + h);
        return b;
    };
    EXPECT_TRUE(f.Intersects(box({0, 0, 10}, 0.5f)));
    EXPECT_FALSE(f.Intersects(box({0, 0, -10}, 0.5f))) << "behind";
    EXPECT_FALSE(f.Intersects(box({0, 0, 2000}, 0.5f))) << "beyond the far plane";
    EXPECT_FALSE(f.Intersects(box({50, 0, 10}, 0.5f))) << "off to the right";
    EXPECT_TRUE(f.Intersects(box({0, 0, 0}, 0.5f))) << "straddling the near plane";
    // Bounds with nothing added count as out of view, so an empty box is never drawn.
    EXPECT_FALSE(f.Intersects(Bounds{}));
}

TEST(ShadowFitTest, ReceiversAndCastersInFrontOfThemLandInsideTheShadowMap) {
    Bounds receivers;
    receivers.Add({-0.5f, -0.5f, -0.5f});
    receivers.Add({20.5f, 0.5f, 20.5f});
    Bounds highCaster;  // above the board, towards the light
    highCaster.Add({9, 6, 9});
    highCaster.Add({10, 7, 10});
    Bounds farAway;  // far off to the side: its shadow cannot reach the board
    farAway.Add({500, 0, 500});
    farAway.Add({501, 1, 501});
    struct Case {
        glm::vec3 direction;
        // False for the third direction: falling from y = 6 to the board's top at 0.5 with slope
        // 0.2 carries the shadow 27.5 units along x, from 9 to 36.5, past the board's edge at
        // 20.5. Such a caster may lie outside the depth range.
        bool casterShadesTheBoard;
    };
    // Light grazing along +x: the raised caster's shadow falls far beyond the board.
    for (Case c : {Case{{0.3f, -1, 0.5f}, true}, Case{{0, -1, 0}, true}, Case{{1, -0.2f, 0}, false}}) {
        // Straight down is the awkward direction among the three, since a view built with y as its
        // up vector would be degenerate there.
        ShadowProjection s = FitShadow(c.direction, receivers, {receivers, highCaster, farAway}, 2048);
        ASSERT_TRUE(s.valid);
        EXPECT_GT(s.texelWorldSize, 0.0f);
        auto clipOf = [&](const Bounds& b, int i) {
            glm::vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                             (i & 4) ? b.max.z : b.min.z);
            // Callers compare the result without dividing by w, which is right for the parallel
            // projection of a directional light, where w stays 1.
            return s.viewProjection * glm::vec4(corner, 1.0f);
        };
        for (int i = 0; i < 8; ++i) {
            glm::vec4 r = clipOf(receivers, i);
            EXPECT_LE(std::abs(r.x), 1.0f);
            EXPECT_LE(std::abs(r.y), 1.0f);
            // Depth runs from 0 to 1 while x and y run from -1 to 1.
            EXPECT_GE(r.z, 0.0f);
            EXPECT_LE(r.z, 1.0f);
            if (c.casterShadesTheBoard) {
                glm::vec4 k = clipOf(highCaster, i);
                EXPECT_GE(k.z, 0.0f) << "a caster over the board is cut off by the near plane";
                EXPECT_LE(k.z, 1.0f);
            }
        }
        // The far-off caster lies outside the map, and did not stretch its depth range.
        glm::vec4 far = s.viewProjection * glm::vec4(500.5f, 0.5f, 500.5f, 1);
        // Being outside on one axis is enough to miss the map.
        EXPECT_TRUE(std::abs(far.x) > 1.0f || std::abs(far.y) > 1.0f);
    }
    // With no receivers there is nothing to fit, and a zero direction cannot be normalised; both
    // are reported through valid, which callers must check before using the matrix.
    EXPECT_FALSE(FitShadow({0, -1, 0}, Bounds{}, {}, 2048).valid);
    EXPECT_FALSE(FitShadow({0, 0, 0}, receivers, {}, 2048).valid);
}

}  // namespace
}  // namespace engine
