#pragma once

#include <optional>
#include <string>

#include "ads/sdk_host.h"

namespace cubefill {

// Named events for the install-attribution platform. The local stand-in records obtaining a handle,
// connecting, subscribing to ad impression data and every event in the events database under the
// service "attribution".
class AttributionSvc {
  public:
    explicit AttributionSvc(const SdkHost& host) : host_(host) {}

    // Connects the platform; the ad service calls it once the ad SDK is initialised.
    void Init();
    void SendEvent(const std::string& name);
    // Resuming connects again; pausing does nothing.
    void OnApplicationPauseEvent(bool pauseStatus);

    bool HasHandle() const { return handle_.has_value(); }

  private:
    // The platform's handle for a key (the stand-in's handle is the key it was made for).
    static std::string ObtainHandle(const std::string& key);
    static void Connect(const std::string& handle);

    const SdkHost& host_;
    std::optional<std::string> handle_;  // kept for sending events, obtained on the first one
};

}  // namespace cubefill
