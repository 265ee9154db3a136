// Asset files as bundles and the resources folder hand them over: engine::DecodeAsset by extension. The
// first input byte picks the extension, the rest are the file's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/resources_folder.h"
#include "engine/engine_components.h"
#include "fuzz_common.h"
#include "resources/offline_data.h"
#include "ui/ui_framework_components.h"

using namespace cubefill;

namespace {

constexpr const char* kExtensions[] = {".png",  ".wav",      ".mp3", ".mat", ".prefab",
                                       ".anim", ".playable", ".ttf", ".json"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

std::string scratchA, scratchB;
bool onA = true;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    // Templates name component types; the game registers these at start-up.
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    // References in materials and templates must not reach the real data folder: they look in an empty one.
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "cubefill-fuzz-empty";
    scratchA = (base / "a").string();
    scratchB = (base / "b").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The folder remembers every key looked up; switching folders forgets them, so memory stays flat.
    onA = !onA;
    engine::ResourcesFolder::SetFolder(onA ? scratchA : scratchB);
    const std::string path = std::string("fuzz/input") + kExtensions[data[0] % kExtensionCount];
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    std::unique_ptr<engine::Asset> asset = engine::DecodeAsset(path, std::move(bytes), nullptr, &error);
    if (!asset && error.empty()) fuzz::Fault("refused without a reason");
    return 0;
}
