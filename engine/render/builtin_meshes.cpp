/*
 * Builds the engine's stock meshes on the CPU and returns each by value, making no GL calls. Each
 * maker feeds a MeshBuilder that writes into a local mesh, then ends the single submesh and
 * computes the bounds last, when all vertices are in. Cubes and plates share one box routine and
 * differ in half extents and omitted sides, while the rounded cube and the cylinder lay out
 * vertices in a fixed order and index them by arithmetic.
 */
#include "engine/render/builtin_meshes.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

namespace engine {

namespace {

// A box centred on the origin without the side faces in `omittedSides`, its faces in AddBox's order and
// layout, so a whole box and every open one agree face for face.
MeshData MakeOpenBox(const glm::vec3& half, unsigned omittedSides) {
    MeshData mesh;
    MeshBuilder b(mesh);
    const glm::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
    // The y row is zero, so the mask test can't skip top or bottom: kAllCubeSides leaves just
    // those two faces.
    const unsigned sideBit[3][2] = {{kCubeSideNegX, kCubeSidePosX}, {0, 0}, {kCubeSideNegZ, kCubeSidePosZ}};
    for (int axis = 0; axis < 3; ++axis) {
        // The next two axes in cyclic order, for y that is z then x. Opposite faces walk their
        // corners in the same u, w order and differ in n alone. Half extents must be above zero,
        // or normalize yields NaN.
        const glm::vec3 u = axes[(axis + 1) % 3], w = axes[(axis + 2) % 3];
        for (int s = 0; s < 2; ++s) {
            if (omittedSides & sideBit[axis][s]) continue;
            const glm::vec3 n = axes[axis] * (s == 0 ? -1.0f : 1.0f);
            b.AddQuad(n - u - w, n + u - w, n + u + w, n - u + w, glm::normalize(n));
        }
    }
    b.EndSubmesh();
    mesh.ComputeBounds();
    return mesh;
}

}  // namespace

MeshData MakeCube() {
    return MakeOpenBox({0.5f, 0.5f, 0.5f}, 0);
}

MeshData MakeOpenCube(unsigned omittedSides) {
    return MakeOpenBox({0.5f, 0.5f, 0.5f}, omittedSides);
}

MeshData MakeRoundedCube(float radius, int segments) {
    // With radius 0, p would equal core on the flat of a face and normalizing the zero vector
    // would give NaN. At 0.5 the inner box shrinks to a point and the result approximates a
    // sphere.
    radius = std::clamp(radius, 1e-3f, 0.5f);
    segments = std::clamp(segments, 1, 16);
    const float inner = 0.5f - radius;

    // Grid coordinates along one face axis. Inside a rounded band a grid point at distance d past the
    // inner box is projected onto the arc at angle atan(d / radius); spacing d = radius * tan(phi) with
    // even steps of phi gives arcs of even segments, meeting the neighbouring face at 45 degrees.
    std::vector<float> coords;
    // Counts down so that coords ascend across both loops. Radius 0.1 with one segment gives -0.5,
    // -0.4, 0.4, 0.5.
    for (int k = segments; k >= 0; --k) {
        float phi = glm::quarter_pi<float>() * static_cast<float>(k) / static_cast<float>(segments);
        coords.push_back(-(inner + radius * std::tan(phi)));
    }
    for (int k = 0; k <= segments; ++k) {
        float phi = glm::quarter_pi<float>() * static_cast<float>(k) / static_cast<float>(segments);
        coords.push_back(inner + radius * std::tan(phi));
    }
    const int n = static_cast<int>(coords.size());

    MeshData mesh;
    MeshBuilder b(mesh);
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            glm::vec3 outward(0.0f);
            outward[axis] = sign;
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    glm::vec3 p(0.0f);
                    p[axis] = 0.5f * sign;
                    p[ua] = coords[static_cast<size_t>(i)];
                    p[va] = coords[static_cast<size_t>(j)];
                    // The nearest point of the inner box; the vertex is then pushed out from it by
                    // radius. With radius 0.1, p = (0.5, 0.5, 0.4) has core (0.4, 0.4, 0.4) and
                    // lands at about (0.471, 0.471, 0.4). The neighbouring face computes the same
                    // rim point and normal, so the edge closes and shades smoothly.
                    glm::vec3 core = glm::clamp(p, glm::vec3(-inner), glm::vec3(inner));
                    glm::vec3 normal = glm::normalize(p - core);
                    // Follows the grid index, not distance: with one segment each narrow rim band
                    // takes a third of the texture.
                    glm::vec2 uv(static_cast<float>(i) / static_cast<float>(n - 1),
                                 static_cast<float>(j) / static_cast<float>(n - 1));
                    b.AddVertex(core + normal * radius, normal, uv);
                }
            for (int j = 0; j + 1 < n; ++j)
                for (int i = 0; i + 1 < n; ++i) {
                    uint32_t i00 = base + static_cast<uint32_t>(j * n + i);
                    uint32_t i10 = i00 + 1, i01 = i00 + static_cast<uint32_t>(n), i11 = i01 + 1;
                    b.AddTriangle(i00, i10, i11, outward);
                    b.AddTriangle(i00, i11, i01, outward);
                }
        }
    }
    b.EndSubmesh();
    mesh.ComputeBounds();
    return mesh;
}

MeshData MakePlate() {
    return MakeOpenBox({0.5f, 0.05f, 0.5f}, 0);
}

MeshData MakeOpenPlate(unsigned omittedSides) {
    return MakeOpenBox({0.5f, 0.05f, 0.5f}, omittedSides);
}

MeshData MakeCylinder(int segments) {
    segments = std::clamp(segments, 3, 128);
    MeshData mesh;
    MeshBuilder b(mesh);
    const float r = 0.5f, h = 0.5f;
    auto ring = [&](int k) {
        float a = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(segments);
        return glm::vec2(std::cos(a), std::sin(a));
    };
    // Side: shared vertices along each vertical seam for smooth normals.
    const uint32_t side = static_cast<uint32_t>(mesh.vertices.size());
    // Runs to segments inclusive: the last pair repeats the first position with u = 1 instead of
    // 0, so the texture doesn't run backwards across the closing strip.
    for (int k = 0; k <= segments; ++k) {
        glm::vec2 d = ring(k);
        glm::vec3 normal(d.x, 0.0f, d.y);
        float u = static_cast<float>(k) / static_cast<float>(segments);
        b.AddVertex({d.x * r, -h, d.y * r}, normal, {u, 0.0f});
        b.AddVertex({d.x * r, h, d.y * r}, normal, {u, 1.0f});
    }
    for (int k = 0; k < segments; ++k) {
        uint32_t b0 = side + static_cast<uint32_t>(2 * k), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // The sum points at the middle of the strip. It can't be zero, since at least 3 segments
        // keep neighbouring directions less than 180 degrees apart.
        glm::vec2 mid = ring(k) + ring(k + 1);
        glm::vec3 facing(mid.x, 0.0f, mid.y);
        b.AddTriangle(b0, b1, t1, facing);
        b.AddTriangle(b0, t1, t0, facing);
    }
    for (float sign : {-1.0f, 1.0f}) {
        glm::vec3 normal(0.0f, sign, 0.0f);
        uint32_t centre = b.AddVertex({0.0f, sign * h, 0.0f}, normal, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        for (int k = 0; k < segments; ++k) {
            glm::vec2 d = ring(k);
            b.AddVertex({d.x * r, sign * h, d.y * r}, normal, d * 0.5f + 0.5f);
        }
        // Caps have no seam vertex, so the modulo joins the last triangle to the first rim vertex.
        for (int k = 0; k < segments; ++k)
            b.AddTriangle(centre, first + static_cast<uint32_t>(k),
                          first + static_cast<uint32_t>((k + 1) % segments), normal);
    }
    b.EndSubmesh();
    mesh.ComputeBounds();
    return mesh;
}

MeshData MakeCross() {
    MeshData mesh;
    MeshBuilder b(mesh);
    const float halfLength = 0.45f, halfWidth = 0.08f, halfHeight = 0.02f;
    const float s = glm::one_over_root_two<float>();
    glm::vec3 along1(s, 0, s), along2(-s, 0, s);
    glm::vec3 up(0, halfHeight, 0), centre(0, halfHeight, 0);
    // Centred at halfHeight with the same half extent upwards, so the bar spans y = 0 to 0.04.
    b.AddBox(centre, along1 * halfLength, up, along2 * halfWidth);
    b.AddBox(centre, along2 * halfLength, up, along1 * halfWidth);
    b.EndSubmesh();
    mesh.ComputeBounds();
    return mesh;
}

MeshData MakeQuad() {
    MeshData mesh;
    MeshBuilder b(mesh);
    glm::vec3 normal(0, 0, -1);
    uint32_t i0 = b.AddVertex({-0.5f, -0.5f, 0}, normal, {0, 0});
    uint32_t i1 = b.AddVertex({0.5f, -0.5f, 0}, normal, {1, 0});
    uint32_t i2 = b.AddVertex({0.5f, 0.5f, 0}, normal, {1, 1});
    uint32_t i3 = b.AddVertex({-0.5f, 0.5f, 0}, normal, {0, 1});
    b.AddTriangle(i0, i1, i2, normal);
    b.AddTriangle(i0, i2, i3, normal);
    b.EndSubmesh();
    mesh.ComputeBounds();
    return mesh;
}

}  // namespace engine
