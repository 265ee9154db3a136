#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/mesh.h"

namespace engine {

// Meshes by the names MeshRenderer uses. The built-in names ("cube", "rounded_cube", "plate",
// "cylinder", "cross", "quad") are made on first use; code that builds meshes (voxel models) registers
// them under names of its own. Main thread only, like the rest of the scene.
class MeshLibrary {
  public:
    // Null (and one warning per name) when the name is unknown.
    static std::shared_ptr<const MeshData> Get(std::string_view name);
    // Adds or replaces a mesh; a renderer holding the old one uploads the new one on its next frame.
    static void Register(const std::string& name, std::shared_ptr<const MeshData> mesh);
    static bool Unregister(const std::string& name);
    static bool IsBuiltin(std::string_view name);
};

}  // namespace engine
