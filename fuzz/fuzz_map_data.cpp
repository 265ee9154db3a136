// Map files: MapData::FromJson, then the board placement and wave count the level flow does with a map
// the reader accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "fuzz_common.h"
#include "leveldata/level_model.h"
#include "leveldata/map_data.h"

using namespace cubefill;

namespace {
// FUZZ_STRICT=1: a map FromJson passed as playable must also place and count without throwing.
bool strict = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    const char* value = std::getenv("FUZZ_STRICT");
    strict = value && std::string_view(value) == "1";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MapData map;
    try {
        map = MapData::FromJson(fuzz::AsText(data, size));
    } catch (const MapDataError&) {
        return 0;  // the documented refusal; the level loader logs it
    }
    LevelModel model;
    try {
        model.AnalyseMapData(map);
        const int waves = model.CountWaves(map);
        if (waves < 0) fuzz::Fault("negative wave count");
        if (model.PlayableBlocks().size() + model.FixedBlocks().size() !=
            map.AllblockData[static_cast<size_t>(map.UseBlockIndex)].size())
            fuzz::Fault("blocks lost between the playable and fixed lists");
    } catch (const std::exception& e) {
        // Documented as the caller's: the level flow catches what these raise.
        if (strict) {
            std::fprintf(stderr, "checked map refused by the level model: %s\n", e.what());
            fuzz::Fault("MapData::Check passed a map the level model cannot use");
        }
    }
    return 0;
}
