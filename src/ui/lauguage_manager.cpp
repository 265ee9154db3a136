/*
 * Reads the text table once, in Awake, and answers lookups from its own copy. If the load failed
 * the table is empty, and a lookup with a non-empty id ends in the log line.
 */
#include "ui/lauguage_manager.h"

#include "engine/core/log.h"
#include "ui/config_manager_by_json.h"

namespace cubefill {

void LauguageManager::Awake() {
    instance = this;
    dicLauguageCache = ConfigManagerByJson(kTablePath).AppSetting();
}

std::string LauguageManager::GetLocalizationText(const std::string& lauguageID) const {
    if (lauguageID.empty()) return {};
    if (!dicLauguageCache.empty()) {
        auto it = dicLauguageCache.find(lauguageID);
        if (it != dicLauguageCache.end() && !it->second.empty()) return it->second;
    }
    engine::Log::Info("LauguageManager/GetLocalizationText()/Query is Null! Parameter lauguageID " +
                      lauguageID);
    return {};
}

}  // namespace cubefill
