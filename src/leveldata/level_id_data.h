#pragma once

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "resources/excel_base.h"

namespace cubefill {

// One level in play order.
class LevelIDBase {
  public:
    int Id = 0;
    int RealId = 0;
    std::string CnName;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(Id), CEREAL_NVP(RealId), CEREAL_NVP(CnName));
    }
};

// The names of one level: display name, map file, showcase model and thumbnail.
class LevelIDDetailsBase {
  public:
    std::string CnName;
    std::string Name;
    std::string FileName;
    std::string PrefabName;
    std::string LowerName;
    std::string PicName;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(CnName), CEREAL_NVP(Name), CEREAL_NVP(FileName), CEREAL_NVP(PrefabName),
           CEREAL_NVP(LowerName), CEREAL_NVP(PicName));
    }
};

// The showcase page a level belongs to.
class LevelGroupBase {
  public:
    std::string CnName;
    int Index = 0;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(CnName), CEREAL_NVP(Index));
    }
};

// The level catalogue: three row lists as stored, and lookup tables rebuilt by Init after loading.
class LevelIdData : public ExcelBase {
  public:
    std::vector<LevelIDBase> AllLevelIdList;
    std::vector<LevelIDDetailsBase> AllLevelIdDetailsList;
    std::vector<LevelGroupBase> AllLevelGroupList;

    // Template lists of one row each, for the data tools.
    void Construction() override;
    void Init() override;

    // Each lookup throws std::out_of_range for an id or name the catalogue lacks.
    const LevelIDBase& FindLevelIdById(int id) const;
    const LevelIDDetailsBase& FindLevelIdDetailsByID(int id) const;
    const LevelIDDetailsBase& FindLevelIdDetailsByName(const std::string& name) const;
    // The key names of the group of level `name` (the table's own list); index = that group's number.
    const std::vector<std::string>& FindCurrNames(const std::string& name, int& index) const;
    // Per group, in order of first appearance, its levels' key names.
    std::vector<std::vector<std::string>> GetAllBoothPrefabName() const;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(AllLevelIdList), CEREAL_NVP(AllLevelIdDetailsList), CEREAL_NVP(AllLevelGroupList));
    }

  private:
    std::unordered_map<int, LevelIDBase> m_AllLevelIdDic;
    std::unordered_map<std::string, LevelIDDetailsBase> m_AllLevelIdDetailsDic;
    std::unordered_map<std::string, LevelGroupBase> m_AllLevelGroupDic;
    std::map<int, std::vector<std::string>> m_AllLevelGroupsNameDic;
};

}  // namespace cubefill
