#include "showcase/hall_mesh.h"

#include <memory>

#include "engine/render/mesh.h"
#include "engine/render/mesh_library.h"

namespace cubefill {

void RegisterHallMesh() {
    auto mesh = std::make_shared<engine::MeshData>();
    engine::MeshBuilder builder(*mesh);
    // Wide enough to fill the view at the fly-in pose; shorter than the page step, so sliding halls
    // show a gap between them.
    builder.AddBox({0.0f, 35.0f, 17.0f}, {45.0f, 0.0f, 0.0f}, {0.0f, 55.0f, 0.0f}, {0.0f, 0.0f, 0.5f});
    builder.EndSubmesh();
    builder.AddBox({0.0f, -0.5f, -25.0f}, {45.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 42.0f});
    builder.EndSubmesh();
    mesh->ComputeBounds();
    engine::MeshLibrary::Register(kHallMesh, mesh);
}

}  // namespace cubefill
