/*
 * Writes the start, the custom events and the pauses of the statistics service to the shared
 * events database.
 */
#include "ads/stats_event_svc.h"

#include <exception>

#include "ads/events_db.h"
#include "engine/core/log.h"

namespace cubefill {

namespace {
constexpr const char* kService = "stats";
}

void StatsEventSvc::Init(const std::string& channelId) {
    // A start record that fails costs one log line; the exception must not reach the facade's
    // Init, which still has other services to start.
    try {
        EventsDb::Shared().Record(
            kService, "init", "",
            {{"appId", host_.StatsAppId()}, {"channelId", channelId}, {"customText", ""}});
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("statistics start failed: ") + e.what(), "StatsEventSvc");
    }
}

void StatsEventSvc::CustomEvent(const std::string& name, double /*eventValue*/,
                                const std::map<std::string, std::string>& parameters) {
    // The map becomes a JSON object whose values are all strings.
    EventsDb::Shared().Record(kService, "custom", name, nlohmann::json(parameters));
}

void StatsEventSvc::OnPause() {
    EventsDb::Shared().Record(kService, "pause", "");
}

}  // namespace cubefill
