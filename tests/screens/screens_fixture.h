#pragma once

#include <string>

#include "ads/events_db.h"
#include "ads/sdk_facade.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "screens/board_panel.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

// The game booted headless, with the screens reached through the panel manager.
class ScreensTest : public GameFixture {
  protected:
    template <class Panel>
    Panel* PanelOf(const std::string& name) const {
        UIManager* ui = UIManager::Instance();
        return ui ? dynamic_cast<Panel*>(ui->CachedPanel(name)) : nullptr;
    }

    // Makes every ad load fail, so no interstitial or rewarded ad is ever allowed. Before the first frame.
    static void NoAds() {
        LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
        config.FailureMode = AdFailureMode::LoadFails;
        SDKFacade::Instance()->AdNetwork().SetConfig(config);
    }

    // Boots on `levelId` with no ads, lets the loading bar enter the level and, once the board panel's
    // start button has come in, presses it: the level in play. Null when there is no board panel.
    BoardPanel* PlayLevelWithoutAds(int levelId, int screenWidth, int screenHeight) {
        PlayerData player;
        player.levelId = levelId;
        Boot(player, screenWidth, screenHeight);
        NoAds();
        Frames(121 + 65);
        BoardPanel* panel = PanelOf<BoardPanel>(BoardPanel::PanelName);
        if (!panel) return nullptr;
        panel->OnClickStartBtn();
        Frames(40);
        return panel;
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
