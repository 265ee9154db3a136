#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common_tools.h"
#include "core/event.h"
#include "engine/scene/object.h"
#include "engine/tween/tween_handle.h"
#include "screens/node_clone.h"
#include "ui/base_panel.h"

namespace engine {
class Animation;
class Button;
class Image;
class Text;
}  // namespace engine

namespace cubefill {

struct PlayerData;

// The in-level HUD: the level's name and thumbnail, the wave progress bar, start, retry, hint (with its
// free count), skip, the settings fold-out (sound, vibration, the level list, the colour-blind aid), praise
// between waves, the first-level guide hands, and the notices for a level that cannot be loaded and a save
// that failed. It follows the level through events; it calls the level flow, the player data and the ads
// facade.
class BoardPanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    BoardPanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/BoardPanel";
    static constexpr const char* SelectLevelPanelName = "Assets_puzzle/UGUI/Prefabs/SelectLevelPanel";
    static constexpr const char* SaveFailedText = "Progress could not be saved";

    // --- from the template ---
    engine::Ref<engine::Button> btn_Vibration, btn_Retry, btn_Hint, btn_Skip, btn_Setting, btn_Sound,
        btn_Start;
    engine::Ref<engine::Text> txt_Praise, txt_Introduction, txt_CurrLevelID, txt_NextLevelID;
    engine::Ref<engine::Image> img_Hand, img_Introduction, img_Line;
    // Holds the progress marks; its first child is the mark template.
    engine::Ref<engine::Node> trans_StageParent;
    // The level list's button in the settings fold-out.
    engine::Ref<engine::Button> btn_Levels;
    // The colour-blind aid's switch in the settings fold-out.
    engine::Ref<engine::Button> btn_Symbols;
    // The notice for a level that cannot be loaded: its box, its reason label and its next-level button.
    engine::Ref<engine::Node> obj_LoadFailed;
    engine::Ref<engine::Text> txt_LoadFailed;
    engine::Ref<engine::Button> btn_LoadFailedNext;
    // The one-line notice for a failed save: its strip and its label.
    engine::Ref<engine::Node> obj_SaveFailed;
    engine::Ref<engine::Text> txt_SaveFailed;

    // --- by code ---
    engine::Ref<engine::Image> img_Vibration, img_Sound, img_Symbols;
    engine::Ref<engine::Text> txt_Start;
    engine::Ref<engine::Animation> settingAnim;
    PlayerData* mPlayerData = nullptr;
    bool settingState = false;
    engine::SequenceHandle startTween;
    engine::SequenceHandle tw;
    std::array<std::string, 7> praiseTexts{"WOW!",  "GOOD JOB!", "NICE!",   "GREAT!",
                                           "GOOD!", "EXCITING!", "PERFECT!"};
    bool IsCanRetry = true;
    bool isClickTip = true;

    void OnEnter() override;
    void OnExit() override;
    void OnFoldSettingEvent();
    // Whether a hint or a skip has something to act on now. While the tray is empty (between two waves,
    // before the start, after the end) both buttons are locked, so nothing is spent for nothing.
    bool CanHint() const;
    bool CanSkip() const;
    // Puts the sprite at path on img; false (img unchanged) when the sprite is missing. No image: true.
    bool ChangeImageSprite(const std::string& path, engine::Image* img, bool setNativeSize);
    void OnForceSkip();

    // Event handlers.
    void SetDefultLevelPrg(int levelId, int stageCnt);
    void UpdateLevelPrg(int index);
    void PreStartGame();
    void ShowPraise();
    void CloseGuide();
    void GuideHand(const Vector3& pos1, const Vector3& pos2);
    void GuideHand();
    void OnLevelLoadFailed(const std::string& reason);
    void OnSaveFailed();

    // Button handlers.
    void OnClickVibrationBtn();
    void OnClickRetryBtn();
    void OnClickStartBtn();
    void OnClickTipsBtn();
    void OnClickSettingBtn();
    void OnClickSoundBtn();
    void OnClickSkipBtn();
    void OnClickLevelsBtn();
    void OnClickSymbolsBtn();
    void OnClickLoadFailedNext();

    // Ad actions.
    void OnTipEvent();
    void OnLevelSkip();

    void UpdateTipBtnState();
    // The skip button's ad mark shows while a skip plays an ad.
    void UpdateSkipAdMark();
    // The label the introduction block shows for a level's name.
    static std::string IntroductionText(const std::string& showName);
    // The progress marks now under the stage holder, in order.
    std::vector<engine::Image*> StageMarks() const;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The event center needs one callback type per event; GuideHand is overloaded.
    void GuideHandFromTo(const Vector3& pos1, const Vector3& pos2);
    void GuideHandOnHint();
    void PopInButtons();
    engine::Node* SaveNotice() const;
    void SetVibrationIcon();
    void SetSoundIcon();
    void SetSymbolsIcon();
    void ClickFeedback();
    void LayOutMarks();
    int LevelId() const;
    // Lays the shown guide out again when the screen's size changed since it was laid out.
    void FollowScreenSize();

    // The guide shown and the screen size it was laid out for: its canvas points come from the view,
    // so a resize or a rotation lays it out again.
    // The guide hand shows a gesture: it moves on this many times a second, not every frame, so the
    // screen waiting for the player's first move costs little.
    static constexpr float kGuideHandFrameRate = 16.0f;
    enum class Guide { None, Drag, Hint };
    struct ShownGuide {
        Guide kind = Guide::None;
        Vector3 from{0.0f}, to{0.0f};  // the drag's world positions
        int width = 0, height = 0;
    };
    ShownGuide guide_;

    struct ButtonHook {
        engine::Ref<engine::Button> button;
        int id = 0;
    };
    std::vector<ButtonHook> buttonHooks_;
    // The panel's event listeners, one token each.
    std::vector<Subscription> subscriptions_;
    // The cache path of the sprite ChangeImageSprite gave each image (by instance id): each image
    // holds one reference, given back when it shows another, so one level's thumbnail after another
    // does not keep every thumbnail loaded.
    std::unordered_map<uint32_t, std::string> imageSprites_;
    NodeCloner markCloner_;
    int saveNoticeTimer_ = -1;
    bool toldSaveFailure_ = false;
    // Paid-for hints and a paid-for skip whose reward came while there was nothing to act on; they
    // are given as soon as a wave is in the tray. Hints still owed when the panel closes become free
    // hints; the skip belongs to the level it was bought on (skipOwedFor_, a count of level loads).
    int hintsOwed_ = 0;
    int skipOwedFor_ = -1;
};

}  // namespace cubefill
