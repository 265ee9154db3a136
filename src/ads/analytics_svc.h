#pragma once

#include <string>

#include "ads/ad_types.h"

namespace cubefill {

// Design, level progression and ad events for the analytics platform; the local stand-in records
// them in the events database under the service "analytics".
class AnalyticsSvc {
  public:
    void Init();
    void NewDesignEvent(const std::string& eventName);
    void NewLevelStatEvent(const std::string& id);
    void NewLevelCompleteEvent(const std::string& id);
    void NewLevelFailedEvent(const std::string& id);
    void AdEvent(AdPlayType adPlayType, AdType adType, const std::string& networkName,
                 const std::string& adUnitIdentifier);

    // The analytics platform's names of an ad action and an ad type.
    static const char* AdActionName(AdPlayType adPlayType);
    static const char* AdTypeName(AdType adType);

  private:
    void Progression(const char* status, const std::string& id);
};

}  // namespace cubefill
