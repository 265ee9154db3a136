/*
 * Runs the in-game HUD: it shows and hides the level's buttons, draws the stage progress marks,
 * animates the guide hand, and turns clicks into calls on the level flow, the ad facade and the
 * saved player data. Awake wires up events, ad rewards and button clicks, and OnDestroy undoes
 * that wiring. OnEnter brings the widgets in line with the saved settings, and PreStartGame then
 * sets the buttons for the level. A hint or skip that finds nothing to act on is remembered as
 * owed, and Update delivers it once the board has blocks again. Delayed work goes through the
 * timer service, guarded against a destroyed panel or a changed level.
 */
#include "screens/board_panel.h"

#include <exception>

#include "ads/ad_overlay.h"
#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/dev_mode.h"
#include "core/game_events.h"
#include "core/timer_sys.h"
#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "input/touch_manager.h"
#include "leveldata/level_manager.h"
#include "resources/resource_manager.h"
#include "save/player_data.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

constexpr const char* kClickSound = "Assets_puzzle/Wav/anniu.wav";
constexpr const char* kVibrationOn = "Assets_puzzle/UGUI/Img/an_zhen1.png";
constexpr const char* kVibrationOff = "Assets_puzzle/UGUI/Img/an_zhen2.png";
constexpr const char* kSoundOn = "Assets_puzzle/UGUI/Img/an_yin1.png";
constexpr const char* kSoundOff = "Assets_puzzle/UGUI/Img/an_yin2.png";
constexpr const char* kSymbolsOn = "Assets_puzzle/UGUI/Img/btn_symbols_on.png";
constexpr const char* kSymbolsOff = "Assets_puzzle/UGUI/Img/btn_symbols_off.png";
constexpr const char* kMarkToCome = "Assets_puzzle/UGUI/Img/jindu2.png";
constexpr const char* kMarkCurrent = "Assets_puzzle/UGUI/Img/jindu3.png";
constexpr const char* kMarkDone = "Assets_puzzle/UGUI/Img/jindu4.png";
constexpr float kMarkWidth = 36.0f;
constexpr double kSaveNoticeSeconds = 3.0;

// Passes null through, so the result of a Ref's Get() can be handed over without a check; the
// SetShown and PopIn helpers rely on this for widgets that are absent.
engine::Node* NodeOf(const engine::Component* c) {
    return c ? c->GetNode() : nullptr;
}

// Calls SetActive only on a real change, so repeated calls with the same state cost nothing and do
// not toggle the node again.
void SetShown(const engine::Component* c, bool shown) {
    if (engine::Node* node = NodeOf(c))
        if (node->ActiveSelf() != shown) node->SetActive(shown);
}

void SetShown(engine::Node* node, bool shown) {
    if (node && node->ActiveSelf() != shown) node->SetActive(shown);
}

// Shows a button at zero scale and grows it to full size.
void PopIn(const engine::Component* c) {
    engine::Node* node = NodeOf(c);
    if (!node) return;
    SetShown(node, true);
    // The scale is reset even when the button was already visible, so a second call makes it
    // shrink to nothing and grow again.
    node->SetLocalScale(glm::vec3(0.0f));
    engine::Tweens::Scale(node, 1.0f, 0.5f);
}

// A one-shot task of the timer service on this panel, skipped once the panel is gone.
template <class Fn>
void After(BoardPanel* panel, double seconds, Fn fn) {
    // The task holds a Ref and not the raw pointer: the panel may be destroyed before the delay is
    // over, and Get() then yields null.
    engine::Ref<BoardPanel> self(panel);
    TimerSys::Instance()->AddTimeTask(
        [self, fn](int) {
            if (BoardPanel* live = self.Get()) fn(*live);
        },
        seconds, TimerUnit::Second, 1);
}

// The same, run only while the level it was made for is still in play (no retry, next level or level
// from the list in the meantime).
template <class Fn>
void AfterInLevel(BoardPanel* panel, double seconds, Fn fn) {
    // The level is identified by its load count, not its id, so a retry of the same level counts
    // as a different one. A task made at count 4 that fires at count 5 is dropped. With no flow at
    // scheduling time, -1 is kept instead.
    LevelFlow* flow = LevelFlow::Instance();
    const int level = flow ? flow->LevelLoads() : -1;
    After(panel, seconds, [level, fn](BoardPanel& p) {
        LevelFlow* now = LevelFlow::Instance();
        if (now && now->LevelLoads() == level) fn(p);
    });
}

void Stat(const char* name, int levelId) {
    SDKFacade::Instance()->StatisticsEvent(name, "Value", SDKFacade::LevelIDConvertToNum(levelId));
}

}  // namespace

std::string BoardPanel::IntroductionText(const std::string& showName) {
    // One character: a letter level, shown as LETTER "A". Counted in UTF-8 code points.
    size_t codePoints = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
    // points. An accented letter stored as C3 A9 counts as one, while "AB" counts as two and is
    // returned unchanged, as is an empty name.
    for (unsigned char c : showName)
        if ((c & 0xC0) != 0x80) ++codePoints;
    if (codePoints == 1) return "LETTER \"" + showName + "\"";
    return showName;
}

// Falls back to the host's data so that it also works before Awake has set mPlayerData.
int BoardPanel::LevelId() const {
    return mPlayerData ? mPlayerData->levelId : GameHost::Instance()->GetPlayerData().levelId;
}

BoardPanel::BoardPanel() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void BoardPanel::Awake() {
    // Repeats the constructor's values, so anything written to panelInfo between construction and
    // Awake is overwritten.
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
    if (btn_Sound) img_Sound = btn_Sound->GetComponent<engine::Image>();
    if (btn_Vibration) img_Vibration = btn_Vibration->GetComponent<engine::Image>();
    if (btn_Symbols) img_Symbols = btn_Symbols->GetComponent<engine::Image>();
    if (btn_Start) txt_Start = btn_Start->GetNode()->GetComponentInChildren<engine::Text>(true);
    // A borrowed pointer into the host's data, taken again in OnEnter. The icon setters and click
    // handlers dereference it unchecked, so they must not run before this.
    mPlayerData = &GameHost::Instance()->GetPlayerData();

    if (engine::Node* label = NodeOf(txt_Start.Get())) {
        // Pulses the start label in a 1.5 second cycle without end; it does not finish by itself,
        // which is why OnDestroy kills it.
        startTween = engine::Tweens::Sequence()
                         .Append(engine::Tweens::Scale(label, 1.2f, 0.75f))
                         .Append(engine::Tweens::Scale(label, 1.0f, 0.75f))
                         .SetLoops(-1);
    }

    subscriptions_.push_back(events::SetDefultLevelPrg.Listen(this, &BoardPanel::SetDefultLevelPrg));
    subscriptions_.push_back(events::UpdateLevelPrg.Listen(this, &BoardPanel::UpdateLevelPrg));
    subscriptions_.push_back(events::PreStartGame.Listen(this, &BoardPanel::PreStartGame));
    subscriptions_.push_back(events::ShowPraise.Listen(this, &BoardPanel::ShowPraise));
    subscriptions_.push_back(events::CloseGuide.Listen(this, &BoardPanel::CloseGuide));
    subscriptions_.push_back(events::ShowGuide_1.Listen(this, &BoardPanel::GuideHandFromTo));
    subscriptions_.push_back(events::ShowGuide_2.Listen(this, &BoardPanel::GuideHandOnHint));
    subscriptions_.push_back(events::OnFoldSettingEvent.Listen(this, &BoardPanel::OnFoldSettingEvent));
    subscriptions_.push_back(events::LevelLoadFailed.Listen(this, &BoardPanel::OnLevelLoadFailed));
    subscriptions_.push_back(events::SaveFailed.Listen(this, &BoardPanel::OnSaveFailed));
    // Rewards come back by name: OnPlayRewardAD("LevelTips") in the hint click leads to
    // OnTipEvent, and "LevelSkip" to OnLevelSkip. The names here, in the click handlers and in
    // OnDestroy must stay the same.
    SDKFacade::Instance()->AddADAction("LevelTips", CallBack(this, &BoardPanel::OnTipEvent));
    SDKFacade::Instance()->AddADAction("LevelSkip", CallBack(this, &BoardPanel::OnLevelSkip));

    if (btn_Setting) settingAnim = btn_Setting->GetComponent<engine::Animation>();
    // Adds a click listener and records its id with the button, so OnDestroy can remove exactly
    // that listener. The lambda captures the raw panel pointer, which makes the removal necessary.
    // A button that is not set is skipped.
    auto hook = [this](const engine::Ref<engine::Button>& button, void (BoardPanel::*handler)()) {
        engine::Button* b = button.Get();
        if (!b) return;
        const int id = b->onClick.AddListener([this, handler] { (this->*handler)(); });
        buttonHooks_.push_back({button, id});
    };
    hook(btn_Vibration, &BoardPanel::OnClickVibrationBtn);
    hook(btn_Retry, &BoardPanel::OnClickRetryBtn);
    hook(btn_Start, &BoardPanel::OnClickStartBtn);
    hook(btn_Hint, &BoardPanel::OnClickTipsBtn);
    hook(btn_Setting, &BoardPanel::OnClickSettingBtn);
    hook(btn_Sound, &BoardPanel::OnClickSoundBtn);
    hook(btn_Skip, &BoardPanel::OnClickSkipBtn);
    hook(btn_Levels, &BoardPanel::OnClickLevelsBtn);
    hook(btn_Symbols, &BoardPanel::OnClickSymbolsBtn);
    hook(btn_LoadFailedNext, &BoardPanel::OnClickLoadFailedNext);
    IsCanRetry = true;

    // The copies of the mark template are made from it as the template laid it out.
    if (engine::Node* holder = trans_StageParent.Get(); holder && holder->ChildCount() > 0)
        markCloner_.Capture(holder->GetChild(0));
    SetShown(obj_LoadFailed.Get(), false);
    SetShown(SaveNotice(), false);
}

// Prefers the whole notice strip and falls back to the node of its text; null when neither is set,
// which SetShown accepts.
engine::Node* BoardPanel::SaveNotice() const {
    if (engine::Node* strip = obj_SaveFailed.Get()) return strip;
    return NodeOf(txt_SaveFailed.Get());
}

void BoardPanel::OnDestroy() {
    // The panel's event listeners go with its tokens (subscriptions_), released here so that nothing is
    // sent to a panel on its way out.
    subscriptions_.clear();
    // Swallows standard exceptions from a removal so that the rest of the teardown (button
    // listeners, tween, notice timer) still runs.
    auto quietly = [](auto&& remove) {
        try {
            remove();
        } catch (const std::exception&) {
        }
    };
    // A callback into a destroyed panel must not stay with the facade. Only a live facade is asked: the
    // singletons would make new ones while the world goes away.
    if (auto* sdk = SDKFacade::FindIn(GetWorld()))
        quietly([&] {
            sdk->RemoveADAction("LevelTips", CallBack(this, &BoardPanel::OnTipEvent));
            sdk->RemoveADAction("LevelSkip", CallBack(this, &BoardPanel::OnLevelSkip));
        });
    // A button may have been destroyed before the panel; its Ref then gives null and there is
    // nothing left to unhook.
    for (const ButtonHook& hook : buttonHooks_)
        if (engine::Button* b = hook.button.Get()) b->onClick.RemoveListener(hook.id);
    buttonHooks_.clear();
    startTween.Pause();
    startTween.Kill();
    // The notice timer is the one task whose id is kept, so it can be deleted here. Tasks made
    // through After are left to expire, as their Ref turns them into no-ops.
    if (auto* timers = TimerSys::FindIn(GetWorld()); timers && saveNoticeTimer_ >= 0)
        timers->DeleteTimeTask(saveNoticeTimer_);
}

void BoardPanel::Update() {
    FollowScreenSize();
    if (DevKeysEnabled() && GetWorld().GetInput().KeyPressed(engine::Key::Right)) ShowPraise();

    LevelFlow* flow = LevelFlow::Instance();
    // An owed skip belongs to the load count it was bought in and lapses when that changes. This
    // line also guarantees that flow is not null in the next check, which dereferences it.
    if (skipOwedFor_ >= 0 && (!flow || flow->LevelLoads() != skipOwedFor_)) skipOwedFor_ = -1;
    if (skipOwedFor_ >= 0 && flow->Board() && !flow->Board()->CurrentBlockItems.empty()) {
        // Cleared before the blocks are placed, so one reward places the tray once, and not again
        // on the next frame.
        skipOwedFor_ = -1;
        flow->Board()->PlaceAllBlock();
    }
    // Hands out at most one owed hint per frame, and none during a drag. The count goes down
    // before OnTipEvent because that method adds one back if the hint still cannot be given.
    if (hintsOwed_ > 0 && CanHint() && !TouchManager::Instance()->mIsDrag) {
        hintsOwed_ -= 1;
        OnTipEvent();
    }
    if (engine::Button* hint = btn_Hint.Get()) hint->interactable = CanHint();
    if (engine::Button* skip = btn_Skip.Get()) skip->interactable = CanSkip();
}

bool BoardPanel::CanHint() const {
    LevelFlow* flow = LevelFlow::Instance();
    return flow && flow->Board() && flow->Board()->HasHintableBlock();
}

// A skip needs blocks in the tray and no skip already owed. Beyond that, either fallBlocks is not
// empty or at least one tray block is not yet fixed. OnClickSkipBtn asks this before offering an
// ad, and Update uses it to grey out the button.
bool BoardPanel::CanSkip() const {
    LevelFlow* flow = LevelFlow::Instance();
    MapManager* board = flow ? flow->Board() : nullptr;
    if (!board || board->CurrentBlockItems.empty() || skipOwedFor_ >= 0) return false;
    if (!board->fallBlocks.empty()) return true;
    for (const BlockItem* item : board->CurrentBlockItems)
        if (!item->IsFixed()) return true;
    return false;  // every block is placed already: the skip would buy nothing
}

void BoardPanel::OnExit() {
    BasePanel::OnExit();
    // The level ended before an owed hint could be given: the player keeps it as a free one.
    if (hintsOwed_ > 0 && mPlayerData) {
        // Crediting and zeroing go together, otherwise Update could hand out the same hints again.
        // With 2 free hints and 1 owed, the player leaves with 3 saved and none owed.
        mPlayerData->TipCount += hintsOwed_;
        hintsOwed_ = 0;
        GameHost::Instance()->SaveData();
        UpdateTipBtnState();
    }
}

// Starts from a blank screen: the level buttons, hand, introduction and praise are hidden here,
// and PreStartGame shows what the level needs. The player data pointer must be refreshed before
// the icon setters that read it.
void BoardPanel::OnEnter() {
    BasePanel::OnEnter();
    SetShown(btn_Hint.Get(), false);
    SetShown(btn_Skip.Get(), false);
    SetShown(img_Hand.Get(), false);
    SetShown(btn_Start.Get(), false);
    // The label's parent is what gets toggled, here and in PreStartGame, so everything under that
    // parent appears and disappears with the text.
    if (engine::Node* label = NodeOf(txt_Introduction.Get())) SetShown(label->Parent(), false);
    SetShown(txt_Praise.Get(), false);
    mPlayerData = &GameHost::Instance()->GetPlayerData();
    SetVibrationIcon();
    SetSoundIcon();
    SetSymbolsIcon();
    UpdateTipBtnState();
    UpdateSkipAdMark();
    isClickTip = true;
    // A store that failed before this panel existed (at start-up) was announced to nobody.
    const bool failing = engine::SettingsStore::Default().IsSaveFailing();
    // toldSaveFailure_ keeps a store that goes on failing from being announced on each entry; it
    // is cleared once the store saves again, so a later failure is announced anew.
    if (failing && !toldSaveFailure_) OnSaveFailed();
    if (!failing) toldSaveFailure_ = false;
}

void BoardPanel::SetVibrationIcon() {
    ChangeImageSprite(mPlayerData->IsVibration ? kVibrationOn : kVibrationOff, img_Vibration.Get(), true);
}

void BoardPanel::SetSoundIcon() {
    ChangeImageSprite(mPlayerData->IsSound ? kSoundOn : kSoundOff, img_Sound.Get(), true);
}

void BoardPanel::SetSymbolsIcon() {
    ChangeImageSprite(mPlayerData->IsColourBlindAid ? kSymbolsOn : kSymbolsOff, img_Symbols.Get(), true);
}

// The hint button has two faces, found by child name: "1" is the ad icon, shown when no free hints
// are left, and "2" is the counter of free hints. Must be called after TipCount changes, as
// nothing polls it.
void BoardPanel::UpdateTipBtnState() {
    engine::Node* hint = NodeOf(btn_Hint.Get());
    if (!hint || !mPlayerData) return;
    engine::Node* adIcon = hint->Find("1");
    engine::Node* counter = hint->Find("2");
    const bool free = mPlayerData->TipCount > 0;
    SetShown(adIcon, !free);
    SetShown(counter, free);
    if (free && counter)
        if (auto* label = counter->GetComponentInChildren<engine::Text>(true))
            label->text = std::to_string(mPlayerData->TipCount);
}

void BoardPanel::UpdateSkipAdMark() {
    // Every skip is paid for by a rewarded ad while ads play; the button says so. With ads shown as
    // nothing at all the reward comes at once, and there is no ad to mark.
    engine::Node* skip = NodeOf(btn_Skip.Get());
    engine::Node* mark = skip ? skip->Find("AdMark") : nullptr;
    // A missing overlay does not count as ads being off: with ads enabled and no active overlay,
    // the mark is shown.
    const AdOverlay* overlay = GetWorld().FindFirstActive<AdOverlay>();
    const bool ads =
        SDKFacade::Instance()->AdsEnabled() && !(overlay && overlay->Mode() == AdPresentation::None);
    if (mark && mark->ActiveSelf() != ads) mark->SetActive(ads);
}

void BoardPanel::PreStartGame() {
    SetShown(obj_LoadFailed.Get(), false);
    const int levelId = LevelId();
    // On a first start the level waits, so the play buttons stay hidden until it begins. Level 1
    // gets no start button and starts by itself after 1.5 seconds; other levels offer the button
    // after 1 second. A level that is not a first start shows its play buttons at once.
    if (LevelFlow::Instance()->IsFirstStart()) {
        SetShown(btn_Hint.Get(), false);
        SetShown(btn_Skip.Get(), false);
        SetShown(btn_Retry.Get(), false);
        // Only while the level still waits: a level started meanwhile (the level list) must not be
        // offered a second start.
        if (levelId != 1)
            AfterInLevel(this, 1.0, [](BoardPanel& p) {
                if (LevelFlow::Instance()->IsFirstStart()) SetShown(p.btn_Start.Get(), true);
            });
    } else {
        SetShown(btn_Hint.Get(), true);
        SetShown(btn_Skip.Get(), true);
        SetShown(btn_Retry.Get(), true);
    }

    if (engine::Text* label = txt_Introduction.Get()) {
        SetShown(label->GetNode()->Parent(), true);
        label->text = IntroductionText(LevelManager::Instance()->GetLevelShowName(levelId));
    }
    ChangeImageSprite(
        "Assets_puzzle/UGUI/thumbnail/" + LevelManager::Instance()->GetLevelPicName(levelId) + ".png",
        img_Introduction.Get(), false);

    AfterInLevel(this, 1.5, [](BoardPanel& p) {
        LevelFlow* flow = LevelFlow::Instance();
        // Checked again when the timer fires, because the level may have been started in the
        // meantime and GameStart must not be called a second time for it.
        if (p.LevelId() == 1 && flow->IsFirstStart()) {
            p.PopInButtons();
            SetShown(p.btn_Start.Get(), false);
            flow->GameStart();
        }
    });
}

void BoardPanel::PopInButtons() {
    PopIn(btn_Hint.Get());
    PopIn(btn_Retry.Get());
    PopIn(btn_Skip.Get());
}

void BoardPanel::ClickFeedback() {
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
    AudioManager::Instance()->PlayUIAudio(kClickSound);
}

void BoardPanel::OnClickStartBtn() {
    PopInButtons();
    SetShown(btn_Start.Get(), false);
    LevelFlow::Instance()->GameStart();
    ClickFeedback();
}

// Rebuilds the progress bar for stageCnt stages. The line is two marks wider than the holder,
// leaving room for the level numbers at its ends: 3 stages give a holder of 108, a line of 180,
// and numbers at -90 and 90.
void BoardPanel::SetDefultLevelPrg(int levelId, int stageCnt) {
    if (txt_CurrLevelID) txt_CurrLevelID->text = std::to_string(levelId);
    if (txt_NextLevelID) txt_NextLevelID->text = std::to_string(levelId + 1);
    engine::Node* holder = trans_StageParent.Get();
    const float lineWidth = static_cast<float>(stageCnt + 2) * kMarkWidth;
    if (holder)
        engine::RectTransform::Of(holder)->SetSizeWithCurrentAnchors(
            engine::RectTransform::Axis::Horizontal, static_cast<float>(stageCnt) * kMarkWidth);
    if (engine::Image* line = img_Line.Get())
        line->Rect()->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, lineWidth);
    auto placeAt = [](engine::Text* label, float x) {
        engine::Node* parent = label ? label->GetNode()->Parent() : nullptr;
        if (!parent) return;
        glm::vec3 p = parent->LocalPosition();
        parent->SetLocalPosition({x, p.y, p.z});
    };
    placeAt(txt_CurrLevelID.Get(), -lineWidth / 2.0f);
    placeAt(txt_NextLevelID.Get(), lineWidth / 2.0f);
    if (!holder) return;

    // Destroys from the last child down to index 1 and keeps child 0, the template, which serves
    // as the first mark. With 3 children it visits 2 and then 1; with none or one it does nothing.
    for (size_t i = holder->ChildCount(); i-- > 1;)
        if (engine::Node* child = holder->GetChild(i)) child->Destroy();
    // Starts at 1 because the template already stands for the first stage, so 3 stages need 2
    // clones.
    for (int i = 1; i < stageCnt; ++i) {
        engine::Node* mark = markCloner_.Clone(holder);
        if (!mark) break;
        mark->SetLocalPosition(glm::vec3(0.0f));
        mark->SetLocalScale(glm::vec3(1.0f));
    }
    LayOutMarks();
    std::vector<engine::Image*> marks = StageMarks();
    for (size_t i = 0; i < marks.size(); ++i)
        ChangeImageSprite(i == 0 ? kMarkCurrent : kMarkToCome, marks[i], false);
}

// Returns the marks in child order, so the position in the list is the stage index. Children
// already marked destroyed are skipped, since SetDefultLevelPrg destroys old marks and lists the
// new ones in the same call.
std::vector<engine::Image*> BoardPanel::StageMarks() const {
    std::vector<engine::Image*> marks;
    engine::Node* holder = trans_StageParent.Get();
    if (!holder) return marks;
    for (size_t i = 0; i < holder->ChildCount(); ++i) {
        engine::Node* child = holder->GetChild(i);
        if (!child || child->IsDestroyed()) continue;
        if (auto* image = child->GetComponent<engine::Image>()) marks.push_back(image);
    }
    return marks;
}

// The marks sit side by side across the holder, one mark width each, as a horizontal layout would put
// them.
void BoardPanel::LayOutMarks() {
    std::vector<engine::Image*> marks = StageMarks();
    // Centre of the leftmost mark, measured from the holder's centre: half the row to the left,
    // then half a mark back. Three marks give -54 + 18 = -36, so they sit at -36, 0 and 36.
    const float first = -static_cast<float>(marks.size()) * kMarkWidth / 2.0f + kMarkWidth / 2.0f;
    for (size_t i = 0; i < marks.size(); ++i) {
        engine::RectTransform* rect = marks[i]->Rect();
        rect->SetAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
        rect->SetAnchoredPosition({first + static_cast<float>(i) * kMarkWidth, 0.0f});
    }
}

// Marks before index are done, the one at index is current and later ones are to come. Index 1 of
// 3 gives done, current, to come; an index equal to the number of marks shows them all as done.
void BoardPanel::UpdateLevelPrg(int index) {
    std::vector<engine::Image*> marks = StageMarks();
    for (size_t i = 0; i < marks.size(); ++i) {
        const int mark = static_cast<int>(i);
        ChangeImageSprite(mark < index ? kMarkDone : (mark == index ? kMarkCurrent : kMarkToCome), marks[i],
                          false);
    }
}

void BoardPanel::ShowPraise() {
    engine::Text* label = txt_Praise.Get();
    if (!label) return;
    engine::Node* node = label->GetNode();
    // Indexes praiseTexts directly, so the list must hold at least one entry.
    label->text =
        praiseTexts[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(praiseTexts.size())))];
    SetShown(node, true);
    node->SetLocalScale(glm::vec3(1.0f));
    // Rotation and scale run side by side for one second. The label swings to 25 degrees by 0.25
    // s, to -25 by 0.75 s and back to 0 at 1 s, while six scale steps of a sixth of a second
    // alternate between 1.25 and 1.0. Both end at rest, just before the label is hidden.
    engine::SequenceHandle praise = engine::Tweens::Sequence();
    praise.Insert(0.0f, engine::Tweens::LocalRotate(node, {0, 0, 25}, 0.25f));
    praise.Insert(0.25f, engine::Tweens::LocalRotate(node, {0, 0, -25}, 0.5f));
    praise.Insert(0.75f, engine::Tweens::LocalRotate(node, {0, 0, 0}, 0.25f));
    for (int k = 0; k < 6; ++k)
        praise.Insert(static_cast<float>(k) / 6.0f,
                      engine::Tweens::Scale(node, k % 2 == 0 ? 1.25f : 1.0f, 1.0f / 6.0f));
    engine::Ref<engine::Node> target(node);
    praise.OnComplete([target] { SetShown(target.Get(), false); });
}

// Both GuideHand overloads call this first, so at most one hand animation runs. Resetting kind
// also stops FollowScreenSize from bringing the hand back. The from and to points are left
// untouched, which FollowScreenSize depends on.
void BoardPanel::CloseGuide() {
    if (tw.IsActive()) {
        tw.Pause();
        tw.Kill();
    }
    tw = engine::SequenceHandle();
    guide_.kind = Guide::None;
    if (engine::Node* hand = NodeOf(img_Hand.Get()); hand && hand->ActiveSelf()) hand->SetActive(false);
}

void BoardPanel::FollowScreenSize() {
    const engine::Screen& screen = GetWorld().GetScreen();
    // The hand's place was worked out for one screen size, so it is redone when either dimension
    // differs. GuideHand stores the new size, which ends the repetition after one pass per change.
    if (guide_.kind == Guide::None || (screen.width == guide_.width && screen.height == guide_.height))
        return;
    // The stored points are passed by reference while GuideHand calls CloseGuide first; clearing
    // them there would wipe the arguments before they are used.
    if (guide_.kind == Guide::Drag)
        GuideHand(guide_.from, guide_.to);
    else
        GuideHand();
}

// GuideHand is overloaded, so this and GuideHandOnHint give the event listeners in Awake names
// that need no overload choice.
void BoardPanel::GuideHandFromTo(const Vector3& pos1, const Vector3& pos2) {
    GuideHand(pos1, pos2);
}

void BoardPanel::GuideHandOnHint() {
    GuideHand();
}

void BoardPanel::GuideHand(const Vector3& pos1, const Vector3& pos2) {
    CloseGuide();
    engine::Node* hand = NodeOf(img_Hand.Get());
    UIManager* ui = UIManager::Instance();
    if (!hand || !ui) return;
    const glm::vec2 p1 = ui->World2UI(pos1);
    const glm::vec2 p2 = ui->World2UI(pos2);
    SetShown(hand, true);
    hand->SetLocalPosition({p1.x, p1.y, 0.0f});
    hand->SetLocalScale(glm::vec3(1.0f));
    hand->SetLocalEulerAngles(glm::vec3(0.0f));
    // Slides from the first point to the second in one second, then scales to the 1.0 it already
    // has, which serves as a quarter-second rest before the loop starts over.
    tw = engine::Tweens::Sequence()
             .Append(engine::Tweens::LocalMove(hand, {p2.x, p2.y, 0.0f}, 1.0f))
             .Append(engine::Tweens::Scale(hand, 1.0f, 0.25f))
             .SetLoops(-1)
             .SetFrameRate(kGuideHandFrameRate);
    const engine::Screen& screen = GetWorld().GetScreen();
    // Keeps the world points rather than the UI ones, because the UI position must be computed
    // afresh after a resize. Recorded last: an early return above leaves kind at None, so Update
    // does not retry.
    guide_ = {Guide::Drag, pos1, pos2, screen.width, screen.height};
}

void BoardPanel::GuideHand() {
    CloseGuide();
    engine::Node* hand = NodeOf(img_Hand.Get());
    engine::Node* hint = NodeOf(btn_Hint.Get());
    if (!hand || !hint) return;
    SetShown(hand, true);
    engine::RectTransform::Of(hint)->SyncChain();
    // Placed 0.1 below the hint button in world space, so the position is read after the button's
    // rect chain has been synced.
    hand->SetPosition(hint->Position() - glm::vec3(0.0f, 0.1f, 0.0f));
    hand->SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    hand->SetLocalScale(glm::vec3(0.6f));
    tw = engine::Tweens::Sequence()
             .Append(engine::Tweens::Scale(hand, 0.8f, 0.75f))
             .Append(engine::Tweens::Scale(hand, 0.6f, 0.75f))
             .SetLoops(-1)
             .SetFrameRate(kGuideHandFrameRate);
    const engine::Screen& screen = GetWorld().GetScreen();
    // The two points go unused for this kind; a resize reads the button's position again instead.
    guide_ = {Guide::Hint, Vector3(0.0f), Vector3(0.0f), screen.width, screen.height};
}

// Spends a free hint if there is one, otherwise tries a rewarded ad, whose reward arrives later in
// OnTipEvent. isClickTip blocks further clicks for a second, so a double tap cannot spend two
// hints.
void BoardPanel::OnClickTipsBtn() {
    if (TouchManager::Instance()->mIsDrag || !isClickTip || !CanHint()) return;
    isClickTip = false;
    events::CloseGuide.Broadcast();
    const int levelId = LevelId();
    if (mPlayerData->TipCount <= 0) {
        if (SDKFacade::Instance()->IsCanPlayRewardAD(levelId, "LevelTips")) {
            Stat("Reward_LevelTips_Try", levelId);
            Stat("Reward_Total_Try", levelId);
            SDKFacade::Instance()->OnPlayRewardAD("LevelTips");
        }
    } else {
        // Taken and saved before the hint is given; OnTipEvent then refreshes the counter with the
        // lowered number.
        mPlayerData->TipCount -= 1;
        GameHost::Instance()->SaveData();
        OnTipEvent();
    }
    // Not bound to the level: if the level changed within that second, a level-bound task would be
    // dropped and the button would stay locked.
    After(this, 1.0, [](BoardPanel& p) { p.isClickTip = true; });
    ClickFeedback();
}

// Reached from a spent free hint, from an ad reward and from Update paying out an owed hint. All
// three have already been paid for, so a hint that cannot be shown is owed and not lost.
void BoardPanel::OnTipEvent() {
    UpdateTipBtnState();
    if (!CanHint()) {
        hintsOwed_ += 1;  // a reward that came between two waves: given with the next wave
        return;
    }
    LevelFlow::Instance()->GameTips();
    Stat("Level_Tips", LevelId());
}

// Unlike hints, skips have no free stock: this only requests the ad, and the blocks are placed
// after the reward reaches OnLevelSkip. When no ad can be played, the click does nothing.
void BoardPanel::OnClickSkipBtn() {
    if (!CanSkip()) return;
    const int levelId = LevelId();
    if (!SDKFacade::Instance()->IsCanPlayRewardAD(levelId, "LevelSkip")) return;
    Stat("Reward_LevelSkip_Try", levelId);
    Stat("Reward_Total_Try", levelId);
    SDKFacade::Instance()->OnPlayRewardAD("LevelSkip");
}

void BoardPanel::OnLevelSkip() {
    events::CloseGuide.Broadcast();
    Stat("Level_Skip", LevelId());
    // The tray is looked at after the half-second delay, not now, since it may empty or fill in
    // between. If the level changes during the delay, the skip is dropped.
    AfterInLevel(this, 0.5, [](BoardPanel& p) {
        LevelFlow* flow = LevelFlow::Instance();
        MapManager* board = flow ? flow->Board() : nullptr;
        if (!board) return;
        // Between two waves there is nothing in the tray to place: the skip waits for the next wave.
        if (board->CurrentBlockItems.empty())
            p.skipOwedFor_ = flow->LevelLoads();
        else
            board->PlaceAllBlock();
    });
}

void BoardPanel::OnClickRetryBtn() {
    if (!IsCanRetry) return;
    IsCanRetry = false;
    // Bound to the panel and not the level: the retry itself changes the load count, so a
    // level-bound task would be dropped and the button would stay locked.
    After(this, 1.0, [](BoardPanel& p) { p.IsCanRetry = true; });
    LevelFlow::Instance()->RetryLevel();
    ClickFeedback();
}

void BoardPanel::OnClickSettingBtn() {
    ClickFeedback();
    const bool wasOpen = settingState;
    // Flipped whether or not an animation exists, so OnFoldSettingEvent can trust the state.
    settingState = !settingState;
    if (engine::Animation* anim = settingAnim.Get())
        anim->Play(wasOpen ? "CloseSettingMenu" : "OpenSettingMenu");
}

// Also called by the level list button. Does nothing when the menu is already folded, so the
// closing animation is not replayed.
void BoardPanel::OnFoldSettingEvent() {
    if (!settingState) return;
    settingState = false;
    if (engine::Animation* anim = settingAnim.Get()) anim->Play("CloseSettingMenu");
}

void BoardPanel::OnClickVibrationBtn() {
    mPlayerData->IsVibration = !mPlayerData->IsVibration;
    SetVibrationIcon();
    GameHost::Instance()->SaveData();
    ClickFeedback();
}

void BoardPanel::OnClickSoundBtn() {
    mPlayerData->IsSound = !mPlayerData->IsSound;
    SetSoundIcon();
    GameHost::Instance()->SaveData();
    if (mPlayerData->IsSound) {
        GameHost::Instance()->PlayBgMusic();
    } else {
        AudioManager::Instance()->StopBackgroundMusic();
    }
    ClickFeedback();
}

// The colour-blind aid: a symbol per colour on the floor markers and the cubes' tops, saved at once and
// shown on the board as it stands.
void BoardPanel::OnClickSymbolsBtn() {
    mPlayerData->IsColourBlindAid = !mPlayerData->IsColourBlindAid;
    SetSymbolsIcon();
    GameHost::Instance()->SaveData();
    // With no board in play, just the icon and the saved setting change.
    if (LevelFlow* flow = LevelFlow::Instance(); flow && flow->Board())
        flow->Board()->ShowColourSymbols(mPlayerData->IsColourBlindAid);
    ClickFeedback();
}

// The level list has no opener among the screens the level flow drives; the settings fold-out offers it.
void BoardPanel::OnClickLevelsBtn() {
    OnFoldSettingEvent();
    if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(SelectLevelPanelName);
    ClickFeedback();
}

// Clears away what makes no sense without a level and shows the failure box, whose button leads to
// the next level. PreStartGame hides the box again.
void BoardPanel::OnLevelLoadFailed(const std::string& reason) {
    CloseGuide();
    SetShown(btn_Start.Get(), false);
    SetShown(btn_Hint.Get(), false);
    SetShown(btn_Skip.Get(), false);
    // The reason is cut after 80 bytes so that a long error text does not flood the box; shorter
    // ones appear whole.
    if (engine::Text* label = txt_LoadFailed.Get())
        label->text = "This level could not be loaded (" + reason.substr(0, 80) + ").";
    SetShown(obj_LoadFailed.Get(), true);
}

void BoardPanel::OnClickLoadFailedNext() {
    SetShown(obj_LoadFailed.Get(), false);
    ClickFeedback();
    LevelFlow::Instance()->NextLevel();
}

void BoardPanel::OnSaveFailed() {
    // Set before the label check, so OnEnter does not raise the same failure again even when there
    // is no text to show it in.
    toldSaveFailure_ = true;
    engine::Text* label = txt_SaveFailed.Get();
    if (!label) return;
    label->text = SaveFailedText;
    SetShown(SaveNotice(), true);
    // A repeated failure restarts the countdown: failures at 0 and 2 seconds keep the notice up
    // until 5, where the first timer alone would have hidden it at 3.
    if (saveNoticeTimer_ >= 0) TimerSys::Instance()->DeleteTimeTask(saveNoticeTimer_);
    engine::Ref<BoardPanel> self(this);
    saveNoticeTimer_ = TimerSys::Instance()->AddTimeTask(
        [self](int) {
            if (BoardPanel* p = self.Get()) {
                // Forgets the id once the task has run, so neither OnDestroy nor a later failure
                // tries to delete a finished timer.
                p->saveNoticeTimer_ = -1;
                SetShown(p->SaveNotice(), false);
            }
        },
        kSaveNoticeSeconds, TimerUnit::Second, 1);
}

// Swaps an image's sprite and keeps the cache's loads and releases in balance. An absent image
// counts as success; a sprite that cannot be loaded returns false and leaves the image as it was.
bool BoardPanel::ChangeImageSprite(const std::string& path, engine::Image* img, bool setNativeSize) {
    if (!img) return true;
    ResourceManager* cache = ResourceManager::Instance();
    auto* sprite = cache->LoadResource<engine::Sprite>(path);
    if (!sprite) return false;
    img->sprite = nullptr;
    img->sprite = sprite;
    // Remembers per image which path this panel loaded for it. On the first change there is
    // nothing to release, because the earlier sprite was not loaded here; afterwards the previous
    // path is released and replaced by the new one.
    auto [shown, first] = imageSprites_.try_emplace(img->InstanceId(), path);
    if (!first) {
        cache->ReleaseResource(shown->second);  // after the new load: the same sprite stays cached
        shown->second = path;
    }
    if (setNativeSize) img->SetNativeSize();
    return true;
}

void BoardPanel::OnForceSkip() {
    GameHost::Instance()->OnShowSelectLevel();
}

}  // namespace cubefill
