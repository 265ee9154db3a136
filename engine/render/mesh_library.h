#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/mesh.h"

namespace engine {

// Meshes by the names MeshRenderer uses. The built-in names ("cube", "cube_open_1" ... "cube_open_15"
// (see OpenCubeName), "plate", "plate_open_1" ... "plate_open_15", "rounded_cube", "cylinder", "cross",
// "quad") are made on first use; code that builds meshes (voxel models) registers them under names of its
// own. Main thread only, like the rest of the scene.
class MeshLibrary {
  public:
    // Null (and one warning per name) when the name is unknown.
    static std::shared_ptr<const MeshData> Get(std::string_view name);
    // Adds or replaces a mesh; a renderer holding the old one uploads the new one on its next frame.
    static void Register(const std::string& name, std::shared_ptr<const MeshData> mesh);
    static bool Unregister(const std::string& name);
    static bool IsBuiltin(std::string_view name);
    // The built-in name of a unit cube without the side faces in `omittedSides` (CubeSide bits):
    // "cube" when none are left out, else "cube_open_<bits>".
    static const std::string& OpenCubeName(unsigned omittedSides);
    // The same for the floor plate: "plate" or "plate_open_<bits>".
    static const std::string& OpenPlateName(unsigned omittedSides);
};

}  // namespace engine
