#pragma once

#include <string>

#include "ads/events_db.h"
#include "ads/sdk_facade.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

// The game booted headless, with the screens reached through the panel manager.
class ScreensTest : public GameFixture {
  protected:
    template <class Panel>
    Panel* PanelOf(const std::string& name) const {
        UIManager* ui = UIManager::Current();
        return ui ? dynamic_cast<Panel*>(ui->CachedPanel(name)) : nullptr;
    }

    // Statistics events of one name recorded with one level's number (the facade sends them prefixed "N").
    static int Stat(const std::string& name, int levelId) {
        const std::string value = SDKFacade::LevelIDConvertToNum(levelId);
        int count = 0;
        for (const EventRecord& e : EventsDb::Shared().ReadAll("stats")) {
            if (e.Kind != "custom" || e.Name != "N" + name) continue;
            const nlohmann::json parameters = nlohmann::json::parse(e.Parameters, nullptr, false);
            if (parameters.is_object() && parameters.value("Value", std::string()) == value) ++count;
        }
        return count;
    }

    // Makes every ad load fail, so no interstitial or rewarded ad is ever allowed. Before the first frame.
    static void NoAds() {
        LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
        config.FailureMode = AdFailureMode::LoadFails;
        SDKFacade::Instance()->AdNetwork().SetConfig(config);
    }

    static bool Shown(const engine::Component* c) { return c && c->GetNode()->ActiveInHierarchy(); }
    static bool Shown(const engine::Node* n) { return n && n->ActiveInHierarchy(); }
    // The file name of the sprite an image shows ("" for none).
    static std::string SpriteOf(const engine::Image* image) {
        const engine::Sprite* sprite = image ? image->sprite.Get() : nullptr;
        if (!sprite) return "";
        const std::string& key = sprite->Name();
        return key.substr(key.find_last_of('/') + 1);
    }
};
