/*
 * Turns the three row lists of the catalogue into keyed tables and answers lookups from them. Init
 * must run after the lists are filled or changed, because the Find methods read only the tables,
 * while GetAllBoothPrefabName walks the group rows directly. An id leads to a CnName, and that
 * name is the key into both the details and the group tables. The Find methods return references
 * into the tables, so a later Init invalidates them.
 */
#include "leveldata/level_id_data.h"

#include <stdexcept>

#include "engine/core/log.h"

namespace cubefill {

void LevelIdData::Construction() {
    AllLevelIdList = {LevelIDBase{0, 1, ""}};
    AllLevelIdDetailsList = {LevelIDDetailsBase{}};
    AllLevelGroupList = {LevelGroupBase{"", 0}};
}

// Each table is cleared before it is refilled, so a second run replaces the old content. A
// repeated id or name is logged and its first row stays in force.
void LevelIdData::Init() {
    m_AllLevelIdDic.clear();
    for (const auto& row : AllLevelIdList) {
        if (m_AllLevelIdDic.count(row.Id)) {
            engine::Log::Error("重复ID!");
            continue;
        }
        m_AllLevelIdDic.emplace(row.Id, row);
    }
    m_AllLevelIdDetailsDic.clear();
    for (const auto& row : AllLevelIdDetailsList) {
        if (m_AllLevelIdDetailsDic.count(row.CnName)) {
            engine::Log::Error("重复ID!");
            continue;
        }
        m_AllLevelIdDetailsDic.emplace(row.CnName, row);
    }
    m_AllLevelGroupDic.clear();
    m_AllLevelGroupsNameDic.clear();
    for (const auto& row : AllLevelGroupList) {
        // A repeated group name keeps its first row: later rows would move the level to another page
        // while its name stayed listed on the first.
        if (!m_AllLevelGroupDic.emplace(row.CnName, row).second) {
            engine::Log::Error("重复的分组名: " + row.CnName);
            continue;
        }
        m_AllLevelGroupsNameDic[row.Index].push_back(row.CnName);
    }
}

const LevelIDBase& LevelIdData::FindLevelIdById(int id) const {
    auto it = m_AllLevelIdDic.find(id);
    if (it == m_AllLevelIdDic.end())
        throw std::out_of_range("level catalogue has no id " + std::to_string(id));
    return it->second;
}

const LevelIDDetailsBase& LevelIdData::FindLevelIdDetailsByID(int id) const {
    // Goes from id to CnName to details row, so either step can throw.
    return FindLevelIdDetailsByName(FindLevelIdById(id).CnName);
}

const LevelIDDetailsBase& LevelIdData::FindLevelIdDetailsByName(const std::string& name) const {
    auto it = m_AllLevelIdDetailsDic.find(name);
    if (it == m_AllLevelIdDetailsDic.end())
        throw std::out_of_range("level catalogue has no details row '" + name + "'");
    return it->second;
}

const std::vector<std::string>& LevelIdData::FindCurrNames(const std::string& name, int& index) const {
    auto it = m_AllLevelGroupDic.find(name);
    if (it == m_AllLevelGroupDic.end())
        throw std::out_of_range("level catalogue has no group row '" + name + "'");
    // Written only once the name is found; a throw leaves the caller's index unchanged. The at()
    // below succeeds because Init files each accepted group row in both tables.
    index = it->second.Index;
    return m_AllLevelGroupsNameDic.at(index);
}

std::vector<std::vector<std::string>> LevelIdData::GetAllBoothPrefabName() const {
    std::vector<std::vector<std::string>> groups;
    std::vector<int> order;
    for (const auto& row : AllLevelGroupList) {
        // Finds the slot already given to this Index, or opens a new one at the end. Rows with
        // Index 2, 0, 2 give order {2, 0}, and the third name joins slot 0.
        size_t slot = 0;
        while (slot < order.size() && order[slot] != row.Index) ++slot;
        if (slot == order.size()) {
            order.push_back(row.Index);
            groups.emplace_back();
        }
        groups[slot].push_back(row.CnName);
    }
    return groups;
}

}  // namespace cubefill
