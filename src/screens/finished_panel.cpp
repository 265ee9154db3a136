/*
 * Runs the screen between a finished level and the next. OnEnter sets the texts and goes straight
 * into OnTapBtnClick, which either plays an interstitial, with Fly registered as its follow-up
 * action, or calls Fly at once. Fly starts the picture's flight and queues the delayed steps: the
 * next button, then the tour and the review prompt where they apply. Those steps can outlast the
 * opening that queued them, so they carry its openings_ number and do nothing once it has changed
 * or the panel is hidden. The page and next buttons end the tour by clearing touring_.
 */
#include "screens/finished_panel.h"

#include <exception>

#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "core/game_events.h"
#include "core/timer_sys.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "leveldata/level_manager.h"
#include "save/player_data.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

constexpr const char* kClickSound = "Assets_puzzle/Wav/anniu.wav";

// Accepts a null component or one without a node, so absent template parts are skipped. SetActive
// is called only on a real change.
void SetShown(const engine::Component* c, bool shown) {
    if (engine::Node* node = c ? c->GetNode() : nullptr)
        if (node->ActiveSelf() != shown) node->SetActive(shown);
}

// Runs fn once after the delay, through a reference looked up again when the timer fires, so a
// panel destroyed meanwhile is skipped. A panel that is merely closed still gets the call; fn has
// to check for that itself.
template <class Fn>
void After(FinishedPanel* panel, double seconds, Fn fn) {
    engine::Ref<FinishedPanel> self(panel);
    TimerSys::Instance()->AddTimeTask(
        [self, fn](int) {
            if (FinishedPanel* live = self.Get()) fn(*live);
        },
        seconds, TimerUnit::Second, 1);
}

}  // namespace

FinishedPanel::FinishedPanel() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::HideOther;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void FinishedPanel::Awake() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::HideOther;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
    mPlayerData = &GameHost::Instance()->GetPlayerData();

    auto hook = [this](const engine::Ref<engine::Button>& button, void (FinishedPanel::*handler)()) {
        engine::Button* b = button.Get();
        if (!b) return;
        const int id = b->onClick.AddListener([this, handler] { (this->*handler)(); });
        buttonHooks_.push_back({button, id});
    };
    hook(btn_Next, &FinishedPanel::OnNextBtnClick);
    hook(btn_Tap, &FinishedPanel::OnTapBtnClick);
    hook(btn_Left, &FinishedPanel::OnClickLeftPage);
    hook(btn_Rigth, &FinishedPanel::OnClickRightPage);
    // OnTapBtnClick passes this same name to OnPlayInserAD; the two strings have to match for Fly
    // to follow the ad.
    SDKFacade::Instance()->AddADAction("Complete", CallBack(this, &FinishedPanel::Fly));

    if (engine::Node* tap = btn_Tap ? btn_Tap->GetNode() : nullptr)
        tapPulse_ = engine::Tweens::Sequence()
                        .Append(engine::Tweens::Scale(tap, 1.2f, 0.75f))
                        .Append(engine::Tweens::Scale(tap, 1.0f, 0.75f))
                        .SetLoops(-1);
}

void FinishedPanel::OnDestroy() {
    for (const ButtonHook& hook : buttonHooks_)
        if (engine::Button* b = hook.button.Get()) b->onClick.RemoveListener(hook.id);
    buttonHooks_.clear();
    tapPulse_.Kill();
    // Only a live facade is asked: the singletons would make new ones while the world goes away.
    if (auto* sdk = SDKFacade::FindIn(GetWorld())) try {
            sdk->RemoveADAction("Complete", CallBack(this, &FinishedPanel::Fly));
        } catch (const std::exception&) {
        }
}

void FinishedPanel::OnEnter() {
    BasePanel::OnEnter();
    // Raised before OnTapBtnClick below, since Fly may run inside that call and copies the number
    // into its delayed steps.
    ++openings_;
    mPlayerData = &GameHost::Instance()->GetPlayerData();
    ChangeText("LEVEL " + std::to_string(mPlayerData->levelId));
    // The label's parent is hidden with it, except when that is the panel's own node, which would
    // hide the whole screen.
    if (txt_LevelId)
        if (engine::Node* parent = txt_LevelId->GetNode()->Parent(); parent && parent != GetNode())
            parent->SetActive(false);
    // The title says which level was done (the level line under it stays folded away: the gallery
    // starts right below the title).
    if (engine::Node* title = GetNode()->Find("CompleteTitle"))
        if (auto* text = title->GetComponent<engine::Text>())
            text->text = "LEVEL " + std::to_string(mPlayerData->levelId) + " COMPLETE!";
    stage = 0;
    touring_ = false;
    // Has to follow the title set above, which it overwrites after the last level.
    ShowEndOfCatalogue(FinishedEveryPicture());
    UpdateContent();
    OnTapBtnClick();
    SetShown(btn_Next.Get(), false);
}

bool FinishedPanel::FinishedEveryPicture() const {
    // The count > 0 test keeps an empty catalogue from matching a levelId of 0.
    const int count = LevelManager::Instance()->LevelCount();
    // The first time through: level numbers past the catalogue (an old save, --level) go round as before.
    return mPlayerData && count > 0 && mPlayerData->levelId == count;
}

void FinishedPanel::ShowEndOfCatalogue(bool finishedAll) {
    // An ordinary level keeps the title OnEnter gave it ("LEVEL N COMPLETE!").
    if (engine::Node* title = finishedAll ? GetNode()->Find("CompleteTitle") : nullptr)
        if (auto* text = title->GetComponent<engine::Text>()) text->text = kEveryPictureTitle;
    // The label is written in both cases, because a panel opened again may still carry the other
    // one.
    if (engine::Node* next = btn_Next ? btn_Next->GetNode() : nullptr)
        if (auto* label = next->GetComponentInChildren<engine::Text>(true))
            label->text = finishedAll ? kReplayLabel : kNextLabel;
}

void FinishedPanel::ChangeText(const std::string& content) {
    if (txt_LevelId) txt_LevelId->text = content;
}

void FinishedPanel::UpdateContent() {
    SetShown(btn_Next.Get(), stage != 0);
    SetShown(btn_Tap.Get(), false);
}

void FinishedPanel::OnTapBtnClick() {
    const int levelId = mPlayerData->levelId;
    SDKFacade* sdk = SDKFacade::Instance();
    // Level 1 goes straight to Fly without asking the facade. In the ad branch the return leaves
    // Fly to the "Complete" action; falling through would start the flight here as well.
    if (levelId > 1 && sdk->IsCanPlayInserAD(levelId, "CompleteInserEvent")) {
        const std::string value = SDKFacade::LevelIDConvertToNum(levelId);
        sdk->StatisticsEvent("Inter_CompleteInserEvent_Try", "Value", value);
        sdk->StatisticsEvent("Inter_Total_Try", "Value", value);
        sdk->OnPlayInserAD("Complete");
        return;
    }
    Fly();
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
}

void FinishedPanel::Fly() {
    stage = 1;
    // With stage at 1 this shows the next button, so it is hidden again below until the one-second
    // step.
    UpdateContent();
    SetShown(btn_Tap.Get(), false);
    SetShown(btn_Next.Get(), false);
    LevelFlow::Instance()->Fly();
    // Both steps belong to this opening of the screen: once NEXT LEVEL has closed it (or it opened
    // again for another level) the review prompt would come up over a level in play.
    const int opening = openings_;
    const auto stillOpen = [opening](const FinishedPanel& p) {
        UIManager* ui = UIManager::Instance();
        return p.openings_ == opening && ui && ui->IsShown(PanelName);
    };
    After(this, 1.0, [stillOpen, opening](FinishedPanel& p) {
        if (!stillOpen(p)) return;
        SetShown(p.btn_Next.Get(), true);
        // Every picture finished: the whole showcase passes by, hall after hall.
        if (p.FinishedEveryPicture()) {
            p.touring_ = true;
            p.ScheduleTourStep(opening);
        }
        const int levelId = p.mPlayerData->levelId;
        // Level 6 prompts 1.5 s after Fly; 7 fails the remainder test and 12 the upper bound.
        if (levelId <= 9 && levelId % 3 == 0)
            After(&p, 0.5, [stillOpen](FinishedPanel& q) {
                if (stillOpen(q)) GameHost::Instance()->ShowAppReview();
            });
    });
}

// Each step queues the next one, so a single failed check ends the chain. Fly queues the first
// from its one-second step, which puts the first turn 3.5 s after the flight starts.
void FinishedPanel::ScheduleTourStep(int opening) {
    After(this, kTourSeconds, [opening](FinishedPanel& p) {
        UIManager* ui = UIManager::Instance();
        if (!p.touring_ || p.openings_ != opening || !ui || !ui->IsShown(PanelName)) return;
        events::OnPage.Broadcast(false);
        p.ScheduleTourStep(opening);
    });
}

void FinishedPanel::OnNextBtnClick() {
    touring_ = false;
    SDKFacade::Instance()->StatisticsEvent("Level_Next", "Value",
                                           SDKFacade::LevelIDConvertToNum(mPlayerData->levelId));
    // Taken before the flow calls below, since the answer hangs on levelId and those calls choose
    // another level.
    const bool finishedAll = FinishedEveryPicture();
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(PanelName);
    if (finishedAll)
        LevelFlow::Instance()->ReplayFromFirstHall();
    else
        LevelFlow::Instance()->NextLevel();
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
    AudioManager::Instance()->PlayUIAudio(kClickSound);
}

void FinishedPanel::OnClickLeftPage() {
    touring_ = false;  // the player turns the pages now
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
    AudioManager::Instance()->PlayUIAudio(kClickSound);
    events::OnPage.Broadcast(true);
}

void FinishedPanel::OnClickRightPage() {
    touring_ = false;
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
    AudioManager::Instance()->PlayUIAudio(kClickSound);
    events::OnPage.Broadcast(false);
}

}  // namespace cubefill
