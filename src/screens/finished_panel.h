#pragma once

#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/tween/tween_handle.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace cubefill {

struct PlayerData;

// The level-complete screen: an interstitial first where the ads allow one, then the finished picture
// flies onto the showcase; a second later the next-level button shows, and the page buttons turn the
// showcase. Levels 3, 6 and 9 ask for a review half a second after that. After the catalogue's last
// level the showcase then turns through every hall by itself until a page button is tapped.
class FinishedPanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    FinishedPanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/FinishedPanel";

    // --- from the template ---
    engine::Ref<engine::Text> txt_LevelId;
    engine::Ref<engine::Button> btn_Next, btn_Tap, btn_Left, btn_Rigth;

    // --- by code ---
    PlayerData* mPlayerData = nullptr;
    int stage = 0;

    void OnEnter() override;
    void OnClickLeftPage();
    void OnClickRightPage();
    void Fly();
    void OnTapBtnClick();
    void OnNextBtnClick();
    // The level just finished is the catalogue's last: the screen says every picture is finished and
    // its button plays again from the first hall instead of going on to the next level number.
    bool FinishedEveryPicture() const;

    // On the end-of-catalogue screen the showcase turns a hall this often by itself, round every hall,
    // from a second after the fly-in until the player turns a page or leaves the screen.
    static constexpr double kTourSeconds = 2.5;
    // The showcase is turning by itself.
    bool Touring() const { return touring_; }

    static constexpr const char* kEveryPictureTitle = "EVERY PICTURE FINISHED!";
    static constexpr const char* kNextLabel = "NEXT LEVEL";
    static constexpr const char* kReplayLabel = "PLAY AGAIN";

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void ChangeText(const std::string& content);
    void UpdateContent();
    // The title and the button's label for the level just finished.
    void ShowEndOfCatalogue(bool finishedAll);

    engine::SequenceHandle tapPulse_;
    struct ButtonHook {
        engine::Ref<engine::Button> button;
        int id = 0;
    };
    std::vector<ButtonHook> buttonHooks_;
    // The next turn of the tour, kTourSeconds from now, if this opening is still on screen then.
    void ScheduleTourStep(int opening);

    // Raised by every OnEnter: a delayed step of an earlier opening finds it changed.
    int openings_ = 0;
    bool touring_ = false;
};

}  // namespace cubefill
