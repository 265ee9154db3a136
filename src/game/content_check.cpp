/*
 * Walks the shipped level data from the catalogue down to each map and turns the first fault into
 * one line of text. The helpers throw Problem, and CheckShippedContent catches it together with
 * any other standard exception, putting the step it had reached in front of the message. The
 * catalogue comes first because the level loop relies on its ids and rows. Everything is read
 * through the shared resource and config managers, so they must be ready before the check runs.
 */
#include "game/content_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/assets/asset.h"
#include "game/tray_fit.h"
#include "leveldata/level_id_data.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "leveldata/material_data.h"
#include "resources/asset_bundle_manager.h"
#include "resources/config_manager.h"
#include "resources/crc32.h"
#include "resources/resource_manager.h"

namespace cubefill {

namespace {

struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool InCatalogue(const std::string& key) {
    return AssetBundleManager::Instance()->FindResourcesItem(CRC32::GetCRC32(key)) != nullptr;
}

std::string LoadText(const std::string& key) {
    auto* text = ResourceManager::Instance()->LoadResource<engine::TextAsset>(key);
    if (!text) throw Problem("cannot load " + key);
    return text->Text();
}

void CheckCatalogue(const LevelIdData& data) {
    const size_t n = data.AllLevelIdList.size();
    if (n == 0) throw Problem("the level catalogue has no levels");
    std::set<int> ids;
    for (const auto& row : data.AllLevelIdList) ids.insert(row.Id);
    // A set of n distinct ids with lowest 0 and highest n - 1 can have no gap. Ids 0, 1, 1, 3 fail
    // on the set's size, and 0, 1, 2, 4 on the highest. The test for n == 0 above keeps begin()
    // and rbegin() valid.
    if (ids.size() != n || *ids.begin() != 0 || *ids.rbegin() != static_cast<int>(n) - 1)
        throw Problem("catalogue ids are not exactly 0.." + std::to_string(n - 1));
    // Holds pointers into the data's own rows, which stay put because the data is const here.
    std::map<std::string, const LevelIDDetailsBase*> details;
    for (const auto& row : data.AllLevelIdDetailsList)
        if (!details.emplace(row.CnName, &row).second)
            throw Problem("details row '" + row.CnName + "' is repeated");
    std::map<std::string, int> groups;
    for (const auto& row : data.AllLevelGroupList)
        if (!groups.emplace(row.CnName, row.Index).second)
            throw Problem("group row '" + row.CnName + "' is repeated");
    std::map<int, int> perGroup;
    for (const auto& row : data.AllLevelIdList) {
        auto d = details.find(row.CnName);
        if (d == details.end()) throw Problem("level '" + row.CnName + "' has no details row");
        const LevelIDDetailsBase& r = *d->second;
        if (r.Name.empty() || r.FileName.empty() || r.PrefabName.empty() || r.PicName.empty())
            throw Problem("level '" + row.CnName + "' has an incomplete details row");
        auto g = groups.find(row.CnName);
        if (g == groups.end()) throw Problem("level '" + row.CnName + "' has no group row");
        // Counts before comparing, so the 26th level of a group fails. Rows sharing an Index count
        // as one group.
        if (++perGroup[g->second] > 25)
            throw Problem("group " + std::to_string(g->second) + " holds more than 25 levels");
    }
}

void CheckCutting(const MapData& map) {
    // at() throws on an index outside the list, and a negative one becomes huge in the cast and
    // throws too, so a bad UseBlockIndex ends up as a reported problem.
    const auto& blocks = map.AllblockData.at(static_cast<size_t>(map.UseBlockIndex));
    std::map<std::pair<int, int>, int> covered;
    for (const Block& b : blocks)
        for (const Point& p : b.value) ++covered[{p.X(), p.Y()}];
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y) {
            const int value = map.CellValue(x, y);
            // 0 is an empty cell and colours count from 1, so with three colours 0 to 3 pass and 4
            // fails.
            if (value < 0 || value > static_cast<int>(map.MaterialName.size()))
                throw Problem("cell (" + std::to_string(x) + ", " + std::to_string(y) + ") names no colour");
            auto it = covered.find({x, y});
            const int times = it == covered.end() ? 0 : it->second;
            // Zero times is a hole in the cutting, two or more an overlap.
            if (value != 0 && times != 1)
                throw Problem("picture cell (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") is covered " + std::to_string(times) + " times");
            if (value == 0 && times != 0)
                throw Problem("empty cell (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") is in a block");
        }
    // A cutting with no wave entry is let through here.
    if (static_cast<size_t>(map.UseBlockIndex) < map.WaveDatas.size()) {
        for (const auto& wave : map.WaveDatas[static_cast<size_t>(map.UseBlockIndex)])
            for (const Block& listed : wave) {
                // Blocks are matched by their whole value, so sharing some cells with a cut block
                // is not enough.
                bool real = std::any_of(blocks.begin(), blocks.end(),
                                        [&](const Block& b) { return b.value == listed.value; });
                if (!real) throw Problem("a wave lists a block that is not in the cutting");
            }
    }
}

}  // namespace

// Either pointer may be null. The summary is written only on success and the problem only on
// failure, so go by the return value.
bool CheckShippedContent(ContentSummary* summary, std::string* problem) {
    ContentSummary result;
    std::string current = "the catalogue";
    try {
        auto* data = ConfigManager::Instance()->FindData<LevelIdData>(LevelManager::LEVELIDDATAFILEPATH);
        if (!data) throw Problem("cannot read " + LevelManager::LEVELIDDATAFILEPATH);
        CheckCatalogue(*data);
        current = "the material table";
        MaterialData materials =
            MaterialData::FromJson(LoadText("AssetsPackages/Data/Json/MaterialData.json"));
        for (const auto& [name, key] : materials.MatPath)
            if (!InCatalogue(key)) throw Problem("material '" + name + "' names a missing asset " + key);

        // Counts distinct Index values, since several rows can name the same group.
        std::set<int> groups;
        for (const auto& row : data->AllLevelGroupList) groups.insert(row.Index);
        result.groups = static_cast<int>(groups.size());
        // Starts above the 21-cell board side so the first level replaces it; an empty catalogue
        // has already been refused.
        result.minSize = 99;
        // Sorts a copy, so the shared data keeps its order and the level reported is the lowest
        // faulty one.
        std::vector<LevelIDBase> rows = data->AllLevelIdList;
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
        for (const auto& row : rows) {
            // Ids start at 0 but are shown from 1, so Id 11 reads "level 12".
            current = "level " + std::to_string(row.Id + 1) + " '" + row.CnName + "'";
            const LevelIDDetailsBase& details = data->FindLevelIdDetailsByName(row.CnName);
            const std::string text = LoadText("AssetsPackages/Data/Json/" + details.FileName + ".json");
            // Tests the raw text before parsing, so a number like 3.0 and a dot inside a name are
            // refused alike.
            if (text.find('.') != std::string::npos) throw Problem("its map file contains '.'");
            MapData map = MapData::FromJson(text);
            CheckCutting(map);
            // Goes through the whole colour list, including colours that no cell uses.
            for (const std::string& colour : map.MaterialName)
                if (materials.GetPath(colour).empty())
                    throw Problem("colour '" + colour + "' is not in the material table");
            const std::string thumbnail = "Assets_puzzle/UGUI/thumbnail/" + details.PicName + ".png";
            if (!InCatalogue(thumbnail)) throw Problem("no thumbnail " + thumbnail);
            // A new model for each level, so nothing carries over from the map before.
            LevelModel model;
            model.AnalyseMapData(map);
            if (model.CountWaves(map) < 1) throw Problem("it deals no wave");
            // An empty string means the tray fits; otherwise the text itself becomes the problem.
            if (const std::string tray = CheckTrayFit(map); !tray.empty()) throw Problem(tray);
            const int size = std::max(map.Width, map.Height);
            result.minSize = std::min(result.minSize, size);
            result.maxSize = std::max(result.maxSize, size);
            ++result.levels;
        }
    } catch (const std::exception& e) {
        if (problem) *problem = current + ": " + e.what();
        return false;
    }
    if (summary) *summary = result;
    return true;
}

// Two levels of sizes 8 and 15 in one group give "content ok: levels=2 groups=1 sizes=8..15".
std::string SummaryLine(const ContentSummary& s) {
    return "content ok: levels=" + std::to_string(s.levels) + " groups=" + std::to_string(s.groups) +
           " sizes=" + std::to_string(s.minSize) + ".." + std::to_string(s.maxSize);
}

}  // namespace cubefill
