/*
 * Keeps meshes by name in one process-wide map and makes the built-in ones when they are first
 * asked for. Get looks in the map, then tries MakeBuiltin, and warns once if both fail. Register
 * and Unregister change the same map, so a registered mesh hides a built-in one of that name until
 * it is removed. Names of open boxes carry their missing sides as a number, written by OpenNames
 * and parsed by OpenSides.
 */
#include "engine/render/mesh_library.h"

#include <array>
#include <charconv>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/render/builtin_meshes.h"

namespace engine {
namespace {

// std::less<> lets find take a string_view without building a string.
struct Library {
    std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> meshes;
    std::set<std::string, std::less<>> reportedMissing;
};

Library& Lib() {
    // Made on the first call, so it is ready even for code that runs during static initialisation.
    static Library lib;
    return lib;
}

constexpr std::string_view kOpenCubePrefix = "cube_open_";
constexpr std::string_view kOpenPlatePrefix = "plate_open_";

// The CubeSide bits of an open box's name ("cube_open_5" -> 5 with prefix "cube_open_"), 0 when it is
// not one.
unsigned OpenSides(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return 0;
    const std::string_view digits = name.substr(prefix.size());
    unsigned sides = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sides);
    // Error is tested first, so digits.front() is not reached with no digits. "cube_open_5x" fails
    // because parsing stops early, and "cube_open_05" because of its leading zero, so each set of
    // sides has one name.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0') return 0;
    return sides <= kAllCubeSides ? sides : 0;
}

// "<whole>" for no sides, else prefix + bits, for every combination of sides.
std::array<std::string, kAllCubeSides + 1> OpenNames(const char* whole, std::string_view prefix) {
    std::array<std::string, kAllCubeSides + 1> names;
    names[0] = whole;
    // The index is the bits themselves, so lookups need no search.
    for (unsigned sides = 1; sides <= kAllCubeSides; ++sides)
        names[sides] = std::string(prefix) + std::to_string(sides);
    return names;
}

std::shared_ptr<const MeshData> MakeBuiltin(std::string_view name) {
    if (name == "cube") return std::make_shared<MeshData>(MakeCube());
    if (const unsigned sides = OpenSides(name, kOpenCubePrefix)) {
        auto mesh = std::make_shared<MeshData>(MakeOpenCube(sides));
        // The missing sides face neighbours that cast the same shadow; one caster mesh keeps the shadow
        // pass to one batch for the whole wall.
        mesh->shadowProxy = MeshLibrary::Get("cube");
        return mesh;
    }
    if (name == "rounded_cube") {
        // Its bevel makes no visible difference in a soft shadow, at a fraction of the triangles.
        auto mesh = std::make_shared<MeshData>(MakeRoundedCube());
        mesh->shadowProxy = MeshLibrary::Get("cube");
        return mesh;
    }
    if (name == "plate") return std::make_shared<MeshData>(MakePlate());
    if (const unsigned sides = OpenSides(name, kOpenPlatePrefix))
        return std::make_shared<MeshData>(MakeOpenPlate(sides));
    if (name == "cylinder") return std::make_shared<MeshData>(MakeCylinder());
    if (name == "cross") return std::make_shared<MeshData>(MakeCross());
    if (name == "quad") return std::make_shared<MeshData>(MakeQuad());
    return nullptr;
}

}  // namespace

bool MeshLibrary::IsBuiltin(std::string_view name) {
    // Has to accept the same names as MakeBuiltin; it makes no mesh and does not look at
    // registered ones.
    return name == "cube" || OpenSides(name, kOpenCubePrefix) != 0 || name == "rounded_cube" ||
           name == "plate" || OpenSides(name, kOpenPlatePrefix) != 0 || name == "cylinder" ||
           name == "cross" || name == "quad";
}

const std::string& MeshLibrary::OpenCubeName(unsigned omittedSides) {
    static const auto names = OpenNames("cube", kOpenCubePrefix);
    // Bits beyond the sides are dropped, which keeps the index in range. The reference stays good
    // because the array is static.
    return names[omittedSides & kAllCubeSides];
}

const std::string& MeshLibrary::OpenPlateName(unsigned omittedSides) {
    static const auto names = OpenNames("plate", kOpenPlatePrefix);
    return names[omittedSides & kAllCubeSides];
}

std::shared_ptr<const MeshData> MeshLibrary::Get(std::string_view name) {
    Library& lib = Lib();
    if (auto it = lib.meshes.find(name); it != lib.meshes.end()) return it->second;
    // For open and rounded cubes this calls back into Get for "cube", which may add that mesh
    // first. "cube" needs no other mesh, so the recursion ends there.
    if (auto mesh = MakeBuiltin(name)) {
        lib.meshes.emplace(std::string(name), mesh);
        return mesh;
    }
    // The insert succeeds just once per name, so a name looked up each frame does not flood the
    // log.
    if (lib.reportedMissing.emplace(name).second)
        Log::Warning("unknown mesh '" + std::string(name) + "'", "MeshLibrary");
    return nullptr;
}

void MeshLibrary::Register(const std::string& name, std::shared_ptr<const MeshData> mesh) {
    Library& lib = Lib();
    // If the name goes missing again later, it is reported anew.
    lib.reportedMissing.erase(name);
    if (!mesh) {
        // Registering null removes the name; a built-in name is then made afresh by the next Get.
        lib.meshes.erase(name);
        return;
    }
    lib.meshes[name] = std::move(mesh);
}

bool MeshLibrary::Unregister(const std::string& name) {
    // Holders of the shared pointer keep their mesh alive.
    return Lib().meshes.erase(name) > 0;
}

}  // namespace engine
