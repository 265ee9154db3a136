// Map files: JSON objects whose keys are the MapData member names (MapDataReader reads them).
#include <nlohmann/json.hpp>

#include "leveldata/map_data.h"
#include "leveldata/map_data_reader.h"

namespace cubefill {

namespace {

using ojson = nlohmann::ordered_json;

ojson WriteBlock(const Block& block) {
    ojson points = ojson::array();
    // A braced list whose items are all pairs starting with a string becomes a JSON object, so
    // each point is written with the keys X and Y rather than as an array.
    for (const Point& p : block.value) points.push_back(ojson{{"X", p.X()}, {"Y", p.Y()}});
    return ojson{{"value", std::move(points)}, {"IsFixed", block.IsFixed}};
}

// Serves both cuttings and waves, which keeps their block format identical.
ojson WriteBlockList(const std::vector<Block>& blocks) {
    ojson out = ojson::array();
    for (const Block& b : blocks) out.push_back(WriteBlock(b));
    return out;
}

}  // namespace

MapData MapData::FromJsonUnchecked(std::string_view text) {
    return MapDataReader::Read(text);
}

MapData MapData::FromJson(std::string_view text) {
    MapData data = FromJsonUnchecked(text);
    // Throws before the return, so a caller receives only a map that passed the checks.
    data.Check();
    return data;
}

std::string MapData::ToJson(int indent) const {
    ojson cuttings = ojson::array();
    for (const auto& cutting : AllblockData) cuttings.push_back(WriteBlockList(cutting));
    ojson waves = ojson::array();
    // Waves nest one level deeper than cuttings: cutting, then wave, then block. A cutting without
    // waves still writes an empty array, which keeps later entries aligned with their cutting
    // index.
    for (const auto& cuttingWaves : WaveDatas) {
        ojson list = ojson::array();
        for (const auto& wave : cuttingWaves) list.push_back(WriteBlockList(wave));
        waves.push_back(std::move(list));
    }
    // The ordered JSON type keeps insertion order, so the assignments below fix the order of the
    // keys in the file.
    ojson out;
    out["OrginPoint"] = OrginPoint;
    out["Offset"] = Offset;
    out["Count"] = Count;
    out["Width"] = Width;
    out["Height"] = Height;
    out["MaterialName"] = MaterialName;
    out["Table"] = Table;
    out["AllblockData"] = std::move(cuttings);
    out["UseBlockIndex"] = UseBlockIndex;
    out["DefaultWaveCount"] = DefaultWaveCount;
    out["WaveDatas"] = std::move(waves);
    // Strings may carry any bytes; replace invalid UTF-8 rather than throw from a tool's save.
    return out.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace cubefill
