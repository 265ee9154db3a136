// The localisation table as the game reads it: the file "Data/Localization/en/Game.json" of the built-in
// resources folder, through ConfigManagerByJson, then looked up through LauguageManager's rules.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/resources_folder.h"
#include "fuzz_common.h"
#include "ui/config_manager_by_json.h"

using namespace cubefill;

namespace {
namespace fs = std::filesystem;
fs::path folderA, folderB;
bool onA = true;

void WriteTable(const fs::path& folder, const uint8_t* data, size_t size) {
    std::ofstream out(folder / "Data/Localization/en/Game.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    const fs::path base = fs::temp_directory_path() / ("cubefill-fuzz-l10n-" + std::to_string(::getpid()));
    folderA = base / "a";
    folderB = base / "b";
    for (const fs::path& folder : {folderA, folderB}) fs::create_directories(folder / "Data/Localization/en");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A change of folder forgets what the folder decoded, so every input is read afresh.
    onA = !onA;
    const fs::path& folder = onA ? folderA : folderB;
    WriteTable(folder, data, size);
    engine::ResourcesFolder::SetFolder(folder.string());
    const ConfigManagerByJson table("Data/Localization/en/Game");
    if (table.GetAppSettingMaxNumber() != static_cast<int>(table.AppSetting().size()))
        fuzz::Fault("the count does not match the table");
    return 0;
}
