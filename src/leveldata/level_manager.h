#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/component_singleton.h"
#include "leveldata/level_id_data.h"
#include "leveldata/map_data.h"

namespace cubefill {

class BoothView;

// The game's view of the level catalogue: maps the player's ever-growing level number onto a
// catalogue row, and keeps the maps of the current group (one showcase page) in memory.
class LevelManager : public ComponentSingleton<LevelManager> {
  public:
    static inline const std::string LEVELIDDATAFILEPATH = "AssetsPackages/Data/Binary/LevelIdData.bytes";

    void Init();
    int LevelCount();

    const std::string& GetLevelName(int id);
    const std::string& GetLevelShowName(int id);
    const std::string& GetLevelPicName(int id);
    const std::string& GetLevelDisplayFileName(int id);
    const std::string& GetLevelFileName(const std::string& name);
    const std::string& GetBoothName(const std::string& name);
    std::vector<std::vector<std::string>> GetAllBoothPrefabName();

    // Makes the maps of level id's group available and shows that group's page on the stand.
    void InitMapDataGroup(int id);
    // Throws MapDataError when the level's map is missing or malformed; the level flow catches it.
    const MapData& GetMapData(int id);

    // The showcase stand registers itself here; without one the page update is skipped.
    void SetBoothView(BoothView* view) { boothView_ = view; }

    LevelIdData* levelIdData = nullptr;
    int index = 0;
    const std::vector<std::string>* currNames = nullptr;
    std::unordered_map<std::string, MapData> mapDatas;

  private:
    void LoadConfig();
    int GetRealId(int id);
    LevelIdData& Catalogue();
    MapData LoadMap(const std::string& name);

    // Maps of the current group that could not be read, with the reason, so a retry does not reload.
    std::unordered_map<std::string, std::string> brokenMaps_;
    BoothView* boothView_ = nullptr;
};

}  // namespace cubefill
