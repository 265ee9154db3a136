#include "engine/render/mesh_library.h"

#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/render/builtin_meshes.h"

namespace engine {
namespace {

struct Library {
    std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> meshes;
    std::set<std::string, std::less<>> reportedMissing;
};

Library& Lib() {
    static Library lib;
    return lib;
}

std::shared_ptr<const MeshData> MakeBuiltin(std::string_view name) {
    if (name == "cube") return std::make_shared<MeshData>(MakeCube());
    if (name == "rounded_cube") {
        // Its bevel makes no visible difference in a soft shadow, at a fraction of the triangles.
        auto mesh = std::make_shared<MeshData>(MakeRoundedCube());
        mesh->shadowProxy = MeshLibrary::Get("cube");
        return mesh;
    }
    if (name == "plate") return std::make_shared<MeshData>(MakePlate());
    if (name == "cylinder") return std::make_shared<MeshData>(MakeCylinder());
    if (name == "cross") return std::make_shared<MeshData>(MakeCross());
    if (name == "quad") return std::make_shared<MeshData>(MakeQuad());
    return nullptr;
}

}  // namespace

bool MeshLibrary::IsBuiltin(std::string_view name) {
    return name == "cube" || name == "rounded_cube" || name == "plate" || name == "cylinder" ||
           name == "cross" || name == "quad";
}

std::shared_ptr<const MeshData> MeshLibrary::Get(std::string_view name) {
    Library& lib = Lib();
    if (auto it = lib.meshes.find(name); it != lib.meshes.end()) return it->second;
    if (auto mesh = MakeBuiltin(name)) {
        lib.meshes.emplace(std::string(name), mesh);
        return mesh;
    }
    if (lib.reportedMissing.emplace(name).second)
        Log::Warning("unknown mesh '" + std::string(name) + "'", "MeshLibrary");
    return nullptr;
}

void MeshLibrary::Register(const std::string& name, std::shared_ptr<const MeshData> mesh) {
    Library& lib = Lib();
    lib.reportedMissing.erase(name);
    if (!mesh) {
        lib.meshes.erase(name);
        return;
    }
    lib.meshes[name] = std::move(mesh);
}

bool MeshLibrary::Unregister(const std::string& name) {
    return Lib().meshes.erase(name) > 0;
}

}  // namespace engine
