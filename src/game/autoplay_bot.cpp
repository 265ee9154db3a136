#include "game/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "ads/ad_overlay.h"
#include "ads/local_ad_network.h"
#include "board/block_item.h"
#include "board/fair_placement.h"
#include "board/map_manager.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/autoplay_places.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"
#include "screens/finished_panel.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

constexpr const char* kOrigin = "Autoplay";
// Buttons are looked for every few frames: a scan walks every component of the world.
constexpr int kScanInterval = 6;
// Frames between two taps, so one button is never pressed twice by one intent.
constexpr int kTapCooldown = 20;
// A drag that has not settled by then is let go wherever it is; the drop's verdict decides.
constexpr int kLongestDrag = 240;
// The longest wait for a drop's verdict.
constexpr int kLongestWatch = 90;
// How close (world units, on the board plane) the block must be to its home before letting go.
constexpr float kHomeTolerance = 0.3f;
// An interstitial placeholder is looked at this long before the bot closes it.
constexpr double kAdLookSeconds = 0.5;
// The longest the bot waits, after its last level, for its NEXT tap to take the game on (a tap covered
// by a prompt is tried again) before it ends the run as failed.
constexpr double kMoveOnSeconds = 60.0;

engine::Node* FindActiveButton(engine::World& world, const char* name) {
    for (engine::Button* button : world.FindAll<engine::Button>()) {
        engine::Node* node = button->GetNode();
        if (node->Name() == name && button->Enabled() && button->IsInteractable()) return node;
    }
    return nullptr;
}

}  // namespace

std::string AutoplayResultJson(const AutoplayLevelResult& r) {
    nlohmann::ordered_json line;
    line["level"] = r.level;
    line["name"] = r.name;
    line["blocks"] = r.blocks;
    line["waves"] = r.waves;
    line["errors"] = r.errors;
    line["moved"] = r.moved;
    line["seconds"] = std::round(r.seconds * 10.0) / 10.0;
    line["completed"] = r.completed;
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AutoplayBot::Emit(const std::string& line) {
    if (output) output(line);
    engine::Log::Info(line, kOrigin);
}

engine::Camera* AutoplayBot::MainCamera() const {
    engine::Node* node = GetWorld().Find("Main Camera");
    if (!node) {
        // The showcase may hold the camera as its child for a while.
        for (engine::Camera* camera : GetWorld().FindAll<engine::Camera>())
            if (camera->GetNode()->Name() == "Main Camera") return camera;
        return nullptr;
    }
    return node->GetComponent<engine::Camera>();
}

glm::vec2 AutoplayBot::ScreenOf(const glm::vec3& world) const {
    engine::Camera* camera = MainCamera();
    if (!camera) return {0.0f, 0.0f};
    const glm::vec3 screen = camera->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

glm::vec3 AutoplayBot::FirstCubeOf(BlockItem* item) const {
    engine::Node* node = item->GetNode();
    engine::Node* first = node->GetChild(0);
    return first ? first->Position() : node->Position();
}

// Where the block's node stands once placed: its home, read off the board as a player reads the floor
// markers.
glm::vec3 AutoplayBot::HomeOf(BlockItem* item) const {
    return item->targetPos;
}

glm::vec3 AutoplayBot::ChooseTarget(BlockItem* item) const {
    if (!placeAnywhere) return HomeOf(item);
    GameManager* game = GameManager::FindIn(GetWorld());
    if (!game || !game->mMapManager) return HomeOf(item);
    // The same question the drop will ask, for the places of the block's colours.
    const std::vector<BlockItem*> open = FairPlacement::OpenBlocks(*game->mMapManager);
    const auto self = std::find(open.begin(), open.end(), item);
    if (self == open.end()) return HomeOf(item);
    const size_t moving = static_cast<size_t>(self - open.begin());
    const PlacementSolver::Problem problem = FairPlacement::ProblemOf(*game->mMapManager, open);
    // A bounded look (AutoplayPlaceLimits): the first place accepted within it, else home.
    const Point shift = FindOtherPlace(problem, moving).shift;
    return HomeOf(item) + glm::vec3(static_cast<float>(shift.X()), 0.0f, static_cast<float>(shift.Y()));
}

void AutoplayBot::BeginLevel(int levelId) {
    result_ = AutoplayLevelResult{};
    result_.level = levelId;
    currentLevel_ = levelId;
    GameManager* game = GameManager::FindIn(GetWorld());
    if (game && game->levelModel) result_.waves = game->levelModel->WaveCount();
    if (LevelManager* catalogue = LevelManager::FindIn(GetWorld())) {
        try {
            result_.name = catalogue->GetLevelShowName(levelId);
        } catch (const std::exception&) {
            result_.name.clear();  // a broken catalogue row: the level goes unnamed
        }
    }
    if (GameRoot* root = GameRoot::FindIn(GetWorld())) errorsAtStart_ = root->GetPlayerData().ErrorCount;
    levelStart_ = GetWorld().GetClock().GameTime();
    pictureDone_ = false;
    attempts_ = 0;
    phase_ = Phase::Waiting;
}

void AutoplayBot::FinishLevel(bool completed) {
    result_.completed = completed;
    if (GameRoot* root = GameRoot::FindIn(GetWorld()))
        result_.errors = root->GetPlayerData().ErrorCount - errorsAtStart_;
    if (!pictureDone_) result_.seconds = GetWorld().GetClock().GameTime() - levelStart_;
    Emit(AutoplayResultJson(result_));
    // For long runs: what the pools and the cache hold after each level, which must stay bounded. The
    // cache keeps assets nobody holds any more (released) for a later level, up to its wash-out bound;
    // the rest are held by nodes (live or parked in their pools) and panels.
    ResourceManager& cache = *ResourceManager::Instance();
    engine::Log::Info("autoplay resources: level " + std::to_string(played_ + 1) + ", pooled nodes " +
                          std::to_string(ObjectManager::Instance()->CreatedCount()) + ", cached assets " +
                          std::to_string(cache.AssetDic().size()) + " (" +
                          std::to_string(cache.NoRefrenceAssetMapList().Size()) + " released, kept up to " +
                          std::to_string(ResourceManager::MAXCACHECOUNT) + ")",
                      "Autoplay");
    ++played_;
    if (completed) ++completed_;
    phase_ = Phase::LevelDone;
    lastLevelDone_ = GetWorld().GetClock().GameTime();
}

bool AutoplayBot::LeftLevelComplete() const {
    UIManager* ui = UIManager::Instance();
    return !ui || !ui->IsShown(FinishedPanel::PanelName);
}

void AutoplayBot::Finish() {
    if (done_) return;
    done_ = true;
    Emit("autoplay: " + std::to_string(completed_) + "/" + std::to_string(levels) + " levels completed");
}

void AutoplayBot::Tap(engine::Node* node) {
    auto* rect = node->GetComponent<engine::RectTransform>();
    if (!rect) return;
    const auto corners = rect->GetWorldCorners();
    pointer_ = {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    GetWorld().GetInput().QueuePointerDown(pointer_);
    pendingUp_ = 1;
    tapCooldown_ = kTapCooldown;
}

bool AutoplayBot::PictureDone() const {
    GameManager* game = GameManager::FindIn(GetWorld());
    if (!game || !game->mMapManager || !game->LevelLoaded()) return false;
    const MapManager& board = *game->mMapManager;
    return result_.blocks > 0 && board.fallBlocks.empty() && board.CurrentBlockItems.empty();
}

BlockItem* AutoplayBot::NextBlock() const {
    GameManager* game = GameManager::FindIn(GetWorld());
    if (!game || !game->mMapManager || !game->LevelLoaded()) return nullptr;
    for (BlockItem* item : game->mMapManager->CurrentBlockItems) {
        if (!item || item->IsDestroyed() || item->IsFixed() || !item->isClick) continue;
        engine::Node* node = item->GetNode();
        if (!node->ActiveInHierarchy() || !node->Parent() || node->Parent()->Name() != "GroupParent")
            continue;
        // Still growing into the tray: wait until it is all there, as a player would.
        if (node->LocalScale().x < 0.99f) continue;
        return item;
    }
    return nullptr;
}

void AutoplayBot::StartDrag(BlockItem* item) {
    dragItem_ = item;
    dragTarget_ = ChooseTarget(item);
    pointer_ = ScreenOf(FirstCubeOf(item));
    GetWorld().GetInput().QueuePointerDown(pointer_);
    dragFrames_ = 0;
    settledFrames_ = 0;
    phase_ = Phase::Pressing;
}

void AutoplayBot::SteerDrag() {
    engine::InputState& input = GetWorld().GetInput();
    BlockItem* item = dragItem_.Get();
    if (!item) {
        input.QueuePointerUp(pointer_);
        phase_ = Phase::Waiting;
        return;
    }
    ++dragFrames_;
    // The press did not pick the block up (it was still settling, or the press missed it): let go and
    // look again.
    if (dragFrames_ == 3 && item->isClick && !item->IsFixed()) {
        input.QueuePointerUp(pointer_);
        ++attempts_;
        phase_ = Phase::Waiting;
        return;
    }
    engine::Node* node = item->GetNode();
    const glm::vec3 at = node->Position();
    const glm::vec3 home = dragTarget_;
    // Steer by what is on screen: move the finger by part of the gap between the block and its home.
    glm::vec2 step = (ScreenOf({home.x, at.y, home.z}) - ScreenOf(at)) * 0.5f;
    const float longest = std::max(8.0f, static_cast<float>(GetWorld().GetScreen().height) * 0.04f);
    if (glm::length(step) > longest) step *= longest / glm::length(step);
    pointer_ += step;
    input.QueuePointerMove(pointer_);

    const float gap = glm::length(glm::vec2(at.x - home.x, at.z - home.z));
    settledFrames_ = gap < kHomeTolerance ? settledFrames_ + 1 : 0;
    if ((dragFrames_ >= minDragFrames && settledFrames_ >= 3) || dragFrames_ >= kLongestDrag) {
        input.QueuePointerUp(pointer_);
        watchFrames_ = 0;
        phase_ = Phase::Released;
    }
}

void AutoplayBot::WatchDrop() {
    ++watchFrames_;
    BlockItem* item = dragItem_.Get();
    if (!item) {
        phase_ = Phase::Waiting;
        return;
    }
    if (item->IsFixed()) {
        ++result_.blocks;
        if (item->ThisBlock.value != item->MapBlock.value) ++result_.moved;
        attempts_ = 0;
        dragItem_.Reset();
        phase_ = Phase::Waiting;
        return;
    }
    // Sent back: it can be picked again once its return has ended.
    if ((watchFrames_ > 2 && item->isClick) || watchFrames_ > kLongestWatch) {
        ++attempts_;
        dragItem_.Reset();
        phase_ = Phase::Waiting;
    }
}

bool AutoplayBot::TapButtons() {
    if (tapCooldown_ > 0 || --scanCountdown_ > 0) return false;
    scanCountdown_ = kScanInterval;
    engine::World& world = GetWorld();
    GameManager* game = GameManager::FindIn(world);
    if (!game) return false;
    // A full-screen placeholder ad covers everything: close it as a player would.
    if (AdOverlay* ads = world.FindFirstActive<AdOverlay>(); ads && ads->FullScreenShown()) {
        engine::Node* close = ads->CloseButtonNode();
        const std::string countdown = ads->CountdownText();
        const bool rewardPending = countdown.rfind("Reward in", 0) == 0;
        if (close && !rewardPending && world.GetClock().GameTime() - adSeen_ >= kAdLookSeconds) {
            Tap(close);
            return true;
        }
        return false;
    }
    adSeen_ = world.GetClock().GameTime();
    // The review prompt asks whether the player enjoys the game: "Not now", and play on.
    GameRoot* root = GameRoot::FindIn(world);
    if (root && root->AppReviewNode())
        if (engine::Node* later = FindActiveButton(world, "btn_Later")) {
            Tap(later);
            return true;
        }
    // Buttons matter only at the start and the end of a level; in between nothing is looked for.
    const bool waitingForStart = game->isFirstStart && game->LevelLoaded();
    if (!waitingForStart && !pictureDone_) return false;
    if (waitingForStart)
        if (engine::Node* start = FindActiveButton(world, "btn_Start")) {
            Tap(start);
            return true;
        }
    if (pictureDone_)
        if (engine::Node* next = FindActiveButton(world, "btn_Next")) {
            // A tap that did not take (something covered the button) is tried again, not counted again.
            if (phase_ != Phase::LevelDone) FinishLevel(true);
            Tap(next);
            return true;
        }
    return false;
}

void AutoplayBot::Update() {
    if (done_) return;
    engine::World& world = GetWorld();
    world.KeepRunning();
    engine::InputState& input = world.GetInput();
    if (tapCooldown_ > 0) --tapCooldown_;
    if (pendingUp_ > 0 && --pendingUp_ == 0) {
        input.QueuePointerUp(pointer_);
        return;
    }
    // The run ends once the last NEXT tap has taken the game on: the level after is then the saved one.
    // A tap that did not take (a prompt came up over the button between the press and the release) is
    // tried again below, as on any other level.
    if (phase_ == Phase::LevelDone && played_ >= levels) {
        if (LeftLevelComplete()) {
            Finish();
            return;
        }
        if (world.GetClock().GameTime() - lastLevelDone_ > kMoveOnSeconds) {
            engine::Log::Error("the game did not go on from level " + std::to_string(currentLevel_) +
                                   "'s complete screen within " +
                                   std::to_string(static_cast<int>(kMoveOnSeconds)) + " s of game time",
                               kOrigin);
            stuck_ = true;
            Finish();
            return;
        }
    }

    // A level begins when its board is loaded. The player's level can change under a board in play (a
    // store read late merges a higher stored level in), which starts no new level on that board.
    GameManager* game = GameManager::FindIn(world);
    if (game && game->LevelLoaded() && game->levelModel && game->levelModel->LevelId() != currentLevel_)
        BeginLevel(game->levelModel->LevelId());

    // The clock of a level starts at its load; before the first one, at the bot's first frame, so a
    // game that never gets to a level fails too.
    if (!started_) {
        started_ = true;
        levelStart_ = world.GetClock().GameTime();
    }
    if (phase_ != Phase::LevelDone && world.GetClock().GameTime() - levelStart_ > levelTimeLimit) {
        if (currentLevel_ != 0) {
            engine::Log::Error("level " + std::to_string(currentLevel_) + " was not completed within " +
                                   std::to_string(static_cast<int>(levelTimeLimit)) + " s of game time",
                               kOrigin);
            FinishLevel(false);
        } else {
            engine::Log::Error("no level was entered within " +
                                   std::to_string(static_cast<int>(levelTimeLimit)) + " s of game time",
                               kOrigin);
        }
        Finish();
        return;
    }

    switch (phase_) {
        case Phase::Pressing:
            phase_ = Phase::Dragging;
            [[fallthrough]];
        case Phase::Dragging:
            SteerDrag();
            return;
        case Phase::Released:
            WatchDrop();
            return;
        case Phase::Waiting:
        case Phase::LevelDone:
            break;
    }
    if (!pictureDone_ && currentLevel_ != 0 && PictureDone()) {
        pictureDone_ = true;
        result_.seconds = world.GetClock().GameTime() - levelStart_;
    }
    if (TapButtons()) return;
    if (phase_ == Phase::Waiting)
        if (BlockItem* item = NextBlock()) StartDrag(item);
}

}  // namespace cubefill
