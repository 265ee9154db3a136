#pragma once

#include <map>
#include <string>

#include "ads/sdk_host.h"

namespace cubefill {

// Custom events with a parameter map for the custom-event statistics platform; the local stand-in
// records them in the events database under the service "stats".
class StatsEventSvc {
  public:
    explicit StatsEventSvc(const SdkHost& host) : host_(host) {}

    void Init(const std::string& channelId);
    // eventValue is not passed on: the platform takes the name and the parameters only.
    void CustomEvent(const std::string& name, double eventValue,
                     const std::map<std::string, std::string>& parameters);
    void OnPause();

  private:
    const SdkHost& host_;
};

}  // namespace cubefill
