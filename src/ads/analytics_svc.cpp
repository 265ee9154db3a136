/*
 * Turns level, ad and design events into records in the shared EventsDb, all under one service
 * name. Level events go through Progression, which records the level id with its outcome as a
 * status parameter. Ad events are recorded by action, with the ad's details as parameters. Init
 * also puts a marker component into the current world, but the event methods do not check for it.
 */
#include "ads/analytics_svc.h"

#include <exception>

#include "ads/events_db.h"
#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace cubefill {

namespace {

constexpr const char* kService = "analytics";

// The analytics platform's presence in the scene; Init finds it or creates a node carrying it.
class AnalyticsSdkComponent : public engine::Component {};

}  // namespace

void AnalyticsSvc::Init() {
    // A failed start leaves the game without analytics, never without a game.
    try {
        if (engine::World* world = engine::World::Current()) {
            // Looking first keeps a repeated Init from adding a second node.
            if (!world->FindFirstActive<AnalyticsSdkComponent>()) {
                world->CreateNode("AnalyticsSdk")->AddComponent<AnalyticsSdkComponent>();
            }
        }
        // Recorded even without a current world, as long as nothing above threw.
        EventsDb::Shared().Record(kService, "init", "");
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("analytics start failed: ") + e.what(), "AnalyticsSvc");
    }
}

void AnalyticsSvc::NewDesignEvent(const std::string& eventName) {
    EventsDb::Shared().Record(kService, "design", eventName);
}

void AnalyticsSvc::Progression(const char* status, const std::string& id) {
    EventsDb::Shared().Record(kService, "progression", id, {{"status", status}});
}

void AnalyticsSvc::NewLevelStatEvent(const std::string& id) {
    Progression("start", id);
}

void AnalyticsSvc::NewLevelCompleteEvent(const std::string& id) {
    Progression("complete", id);
}

void AnalyticsSvc::NewLevelFailedEvent(const std::string& id) {
    Progression("fail", id);
}

// Close has no name of its own and is recorded as "undefined", like a value outside the enum.
const char* AnalyticsSvc::AdActionName(AdPlayType adPlayType) {
    switch (adPlayType) {
        case AdPlayType::Display:
            return "show";
        case AdPlayType::DisplayFailed:
            return "failed show";
        case AdPlayType::RewardReceived:
            return "reward received";
        case AdPlayType::Close:
            break;
    }
    return "undefined";
}

const char* AnalyticsSvc::AdTypeName(AdType adType) {
    switch (adType) {
        case AdType::Interstitial:
            return "interstitial";
        case AdType::RewardedVideo:
            return "rewarded video";
        case AdType::Banner:
            break;
    }
    return "undefined";
}

// A displayed rewarded ad is recorded as "show" with adType "rewarded video"; a banner's adType is
// "undefined".
void AnalyticsSvc::AdEvent(AdPlayType adPlayType, AdType adType, const std::string& networkName,
                           const std::string& adUnitIdentifier) {
    EventsDb::Shared().Record(kService, "ad", AdActionName(adPlayType),
                              {{"adType", AdTypeName(adType)},
                               {"networkName", networkName},
                               {"adUnitIdentifier", adUnitIdentifier}});
}

}  // namespace cubefill
