/*
 * Turns each attribution call into rows of the shared events database: connecting writes a handle,
 * a connect and a subscribe row, and an event writes one row carrying the handle.
 */
#include "ads/attribution_svc.h"

#include "ads/events_db.h"

namespace cubefill {

namespace {
constexpr const char* kService = "attribution";
}

std::string AttributionSvc::ObtainHandle(const std::string& key) {
    EventsDb::Shared().Record(kService, "handle", key);
    return key;
}

void AttributionSvc::Connect(const std::string& handle) {
    EventsDb::Shared().Record(kService, "connect", handle);
    EventsDb::Shared().Record(kService, "subscribe", "impressions");
}

void AttributionSvc::Init() {
    Connect(ObtainHandle(host_.AttributionApiKey()));
}

void AttributionSvc::SendEvent(const std::string& name) {
    // Init and resuming leave handle_ empty, so the first event obtains it and its handle row
    // precedes the event row.
    if (!handle_) handle_ = ObtainHandle(host_.AttributionApiKey());
    EventsDb::Shared().Record(kService, "event", name, {{"handle", *handle_}});
}

void AttributionSvc::OnApplicationPauseEvent(bool pauseStatus) {
    if (pauseStatus) return;
    Connect(ObtainHandle(host_.AttributionApiKey()));
}

}  // namespace cubefill
