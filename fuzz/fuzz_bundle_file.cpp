// A zip bundle as a file in the data folder: AssetBundle::LoadFromFile, then every asset it lists loaded
// (decoded by extension) and the bundle unloaded with its assets.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources_folder.h"
#include "engine/engine_components.h"
#include "fuzz_common.h"
#include "resources/offline_data.h"
#include "ui/ui_framework_components.h"

using namespace cubefill;

namespace {
namespace fs = std::filesystem;
fs::path folder;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    // The process id keeps fuzzers running side by side from overwriting each other's bundle file.
    folder = fs::temp_directory_path() / ("cubefill-fuzz-bundle-" + std::to_string(::getpid()));
    // Creating the subfolder also creates its parent, where the bundle itself is written.
    fs::create_directories(folder / "builtin");
    engine::ResourcesFolder::SetFolder((folder / "builtin").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner scope closes and so flushes the stream before LoadFromFile opens the file.
        // Truncation removes the tail of a longer earlier input.
        std::ofstream out(folder / "fuzz.bundle", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(folder.string(), "fuzz.bundle");
    if (!bundle) return 0;
    size_t loaded = 0;
    for (const std::string& name : bundle->AssetNames()) {
        if (!bundle->Contains(name)) fuzz::Fault("a listed asset is not contained");
        // An entry that does not load is no fault, since its bytes may be garbage; the call
        // matters for what decoding does with them.
        if (bundle->LoadAsset(name)) ++loaded;
    }
    if (bundle->LoadedAssetCount() > bundle->AssetNames().size()) fuzz::Fault("more assets than entries");
    (void)loaded;
    // Every input reuses the name fuzz.bundle, so the bundle has to be closed before the next one
    // is loaded.
    bundle->Unload(true);
    if (engine::AssetBundle::Find("fuzz.bundle")) fuzz::Fault("an unloaded bundle is still open");
    return 0;
}
