/*
 * Wraps the player's level number onto a catalogue row and loads the maps of that row's whole
 * group together. Lookups go through Catalogue, which loads the table on first use if Init has not
 * run. GetMapData relies on InitMapDataGroup, which empties the cache and refills it through
 * LoadMap once a level from another group is wanted. A map that fails to load leaves its reason in
 * brokenMaps_, and GetMapData throws that reason when the level is asked for.
 */
#include "leveldata/level_manager.h"

#include <stdexcept>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "leveldata/booth_view.h"
#include "resources/config_manager.h"
#include "resources/resource_manager.h"

namespace cubefill {

void LevelManager::Init() {
    LoadConfig();
}

void LevelManager::LoadConfig() {
    ConfigManager::Instance()->LoadData<LevelIdData>(LEVELIDDATAFILEPATH);
    levelIdData = ConfigManager::Instance()->FindData<LevelIdData>(LEVELIDDATAFILEPATH);
}

LevelIdData& LevelManager::Catalogue() {
    if (!levelIdData) LoadConfig();
    if (!levelIdData)
        throw std::runtime_error("the level catalogue " + LEVELIDDATAFILEPATH + " is not loaded");
    return *levelIdData;
}

int LevelManager::LevelCount() {
    return static_cast<int>(Catalogue().AllLevelIdList.size());
}

// Level numbers start at 1 and wrap past the end of the catalogue: with 50 rows, 1 gives 0, 50
// gives 49 and 51 gives 0 again.
int LevelManager::GetRealId(int id) {
    int count = LevelCount();
    // An empty catalogue would divide by zero.
    if (count == 0) throw std::runtime_error("the level catalogue has no levels");
    return (id - 1) % count;
}

const std::string& LevelManager::GetLevelName(int id) {
    return Catalogue().FindLevelIdById(GetRealId(id)).CnName;
}

const std::string& LevelManager::GetLevelShowName(int id) {
    return Catalogue().FindLevelIdDetailsByID(GetRealId(id)).Name;
}

const std::string& LevelManager::GetLevelPicName(int id) {
    return Catalogue().FindLevelIdDetailsByID(GetRealId(id)).PicName;
}

const std::string& LevelManager::GetLevelDisplayFileName(int id) {
    return Catalogue().FindLevelIdDetailsByID(GetRealId(id)).PrefabName;
}

const std::string& LevelManager::GetLevelFileName(const std::string& name) {
    return Catalogue().FindLevelIdDetailsByName(name).FileName;
}

const std::string& LevelManager::GetBoothName(const std::string& name) {
    return Catalogue().FindLevelIdDetailsByName(name).PrefabName;
}

std::vector<std::vector<std::string>> LevelManager::GetAllBoothPrefabName() {
    return Catalogue().GetAllBoothPrefabName();
}

MapData LevelManager::LoadMap(const std::string& name) {
    const std::string path = "AssetsPackages/Data/Json/" + GetLevelFileName(name) + ".json";
    ResourceManager* cache = ResourceManager::Instance();
    auto* text = cache->LoadResource<engine::TextAsset>(path);
    if (!text) throw MapDataError("cannot load the map " + path);
    // The text is read once into the map: its reference goes back to the cache, which drops the least
    // recently used unreferenced assets, so a catalogue of thousands of levels does not keep every map.
    struct Release {
        // Declared after the null check, so a failed load releases nothing, while both a parsed
        // map and a parse error give the reference back.
        ResourceManager* cache;
        const std::string& path;
        ~Release() { cache->ReleaseResource(path); }
    } release{cache, path};
    // Only logged: a text containing a period still goes on to the parser, which decides whether
    // the map loads.
    if (text->Text().find('.') != std::string::npos) engine::Log::Error("文件有问题" + path);
    try {
        return MapData::FromJson(text->Text());
    } catch (const MapDataError& e) {
        throw MapDataError(path + ": " + e.what());
    }
}

void LevelManager::InitMapDataGroup(int id) {
    const std::string name = GetLevelName(id);
    // A broken level counts as loaded too, so asking for it again does not read its whole group
    // from disk again.
    if (!mapDatas.count(name) && !brokenMaps_.count(name)) {
        mapDatas.clear();
        brokenMaps_.clear();
        currNames = &Catalogue().FindCurrNames(name, index);
        // One broken map must not keep the rest of its page from loading.
        for (const std::string& n : *currNames) {
            try {
                mapDatas.emplace(n, LoadMap(n));
            } catch (const std::exception& e) {
                brokenMaps_.emplace(n, e.what());
                engine::Log::Error("level '" + n + "': " + e.what());
            }
        }
    }
    if (boothView_ && currNames) boothView_->UpdateBooth(*currNames, index, false);
}

// The reference points into mapDatas and dies when another group is loaded, so a caller that keeps
// the map has to copy it.
const MapData& LevelManager::GetMapData(int id) {
    InitMapDataGroup(id);
    const std::string& name = GetLevelName(id);
    if (auto it = mapDatas.find(name); it != mapDatas.end()) return it->second;
    auto broken = brokenMaps_.find(name);
    throw MapDataError(broken != brokenMaps_.end() ? broken->second : "no map for level '" + name + "'");
}

}  // namespace cubefill
