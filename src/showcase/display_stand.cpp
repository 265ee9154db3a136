/*
 * Runs the showcase: pages of level models in a hall, and the passage of a solved picture to its
 * place there. Preparing a page works out each model's scale, fills the model pool and records
 * each model's own materials; showing a page then takes the models from the pool and places them
 * in the order of their names. At a level's end ShowAnim mounts camera, light and picture and
 * plays the timeline, FinishTransition jumps to its end, and ShowAnim_2 flies the picture to its
 * slot and lights the model. Timer and tween callbacks can run after the stand is gone, so they
 * hold references and test them first.
 */
#include "showcase/display_stand.h"

#include <algorithm>
#include <exception>

#include "audio/audio_manager.h"
#include "core/callback.h"
#include "core/dev_mode.h"
#include "core/game_events.h"
#include "core/timer_sys.h"
#include "engine/assets/asset.h"
#include "engine/assets/timeline_asset.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/timeline/timeline_player.h"
#include "engine/tween/tweens.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "leveldata/map_data.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

constexpr const char* kWinSound = "Assets_puzzle/Wav/win.MP3";
constexpr const char* kRightSound = "Assets_puzzle/Wav/zhengque.wav";
constexpr const char* kPictureTrack = "Animation Track";
constexpr const char* kCameraTrack = "Animation Track (1)";
constexpr const char* kLightTrack = "Animation Track (2)";
constexpr float kModelScale = 3.5f;
constexpr float kModelSize = 17.0f;
// A model whose map could not be read is sized as a full board.
constexpr float kFallbackFactor = kModelSize / MapData::BOARDSIZE;

// The node's own renderer wins over one further down; null when neither exists.
engine::MeshRenderer* RendererOf(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* r = node->GetComponent<engine::MeshRenderer>()) return r;
    return node->GetComponentInChildren<engine::MeshRenderer>(true);
}

engine::MeshRenderer* ChildRenderer(engine::Node* hall, const char* name) {
    engine::Node* child = hall ? hall->Find(name) : nullptr;
    return child ? child->GetComponent<engine::MeshRenderer>() : nullptr;
}

// Also right for negative indices, where % alone would give a negative array index: -1 becomes 2.
int Mod3(int index) {
    return ((index % 3) + 3) % 3;
}

// The pointer leads into the level object itself, so callers copy the name before doing anything
// that may change the level.
const std::string* FinishedLevelName() {
    LevelFlow* flow = LevelFlow::Find();
    const LevelModel* level = flow ? flow->Level() : nullptr;
    return level ? &level->Name() : nullptr;
}

}  // namespace

// --- creation ---

void DisplayStand::Awake() {
    // Replaces the singleton's creation step: the stand stays where the level flow put it, and the
    // accessor finds it in the scene.
    engine::Node* stand = GetNode();
    cameraParentTrans = stand->Find("Camera");
    lightParentTrans = stand->Find("Light");
    zmszParentTrans = stand->Find("A_dong");
    if (!cameraParentTrans || !lightParentTrans || !zmszParentTrans)
        engine::Log::Error("the showcase stand '" + stand->Name() +
                           "' lacks one of its mounts \"Camera\", \"Light\", \"A_dong\"; the transition "
                           "leaves those nodes where they are");

    playableDirector = CommonTools::AddOrGetComponent<engine::TimelinePlayer>(stand);
    // The component may have been on the node already, so it is kept from starting by itself and
    // stopped; ShowAnim starts it.
    playableDirector->playOnAwake = false;
    playableDirector->Stop();
    if (auto* timeline = ResourceManager::Instance()->LoadResource<engine::TimelineAsset>(TIMELINE_PATH))
        BindTimeline(timeline);
    else
        engine::Log::Error(
            "the showcase timeline " + TIMELINE_PATH +
            " cannot be loaded; the transition places the camera on its mount without moving it");

    pageTurns_ = events::OnPage.Listen(this, &DisplayStand::TureThePage);

    ResourceManager* cache = ResourceManager::Instance();
    DefaultMat = cache->LoadResource<engine::Material>(DEFAULT_MAT_PATH);
    // Three pairs of hall materials; SetHallMaterials picks one pair by the page number.
    for (size_t i = 0; i < 3; ++i) {
        bgMats_[i] = cache->LoadResource<engine::Material>(bgmatPaths[i]);
        dmMats_[i] = cache->LoadResource<engine::Material>(dmmatPaths[i]);
    }

    if (LevelManager* levels = LevelManager::Find()) {
        catalogue_ = levels;
        // The catalogue now refers back to this stand, which is why OnDestroy has to clear the
        // view again.
        levels->SetBoothView(this);
        groups_ = levels->GetAllBoothPrefabName();
    } else {
        engine::Log::Error("the showcase stand finds no level catalogue; it shows no pages");
    }
    // A page's models are prepared when it is first needed: a catalogue of thousands of levels would
    // otherwise build every model at start.
    groupPreloaded_.assign(groups_.size(), false);
}

// Fits the longer side to kModelSize: a 5 x 4 picture gets 17 / 5 = 3.4, a 10 x 17 one gets 1. A
// result of 0 means there is no usable size, and PreloadGroup then keeps the fallback.
float DisplayStand::SizeFactor(int width, int height) {
    const int larger = std::max(width, height);
    return larger > 0 ? kModelSize / static_cast<float>(larger) : 0.0f;
}

void DisplayStand::BindTimeline(engine::TimelineAsset* timeline) {
    if (!playableDirector) return;
    // The asset goes in before the bindings, which are looked up among its tracks.
    playableDirector->SetAsset(timeline);
    if (!timeline) return;
    // Bindings go by track name, the first track of a name winning (the player keeps that rule).
    const std::pair<const char*, engine::Node*> bindings[] = {
        {kPictureTrack, zmszParentTrans}, {kCameraTrack, cameraParentTrans}, {kLightTrack, lightParentTrans}};
    for (const auto& [track, node] : bindings)
        if (!playableDirector->SetBinding(track, node))
            engine::Log::Warning("the showcase timeline " + timeline->Name() + " has no track \"" + track +
                                 "\"; that mount is not animated");
}

void DisplayStand::PreloadPageOf(int levelId) {
    LevelManager* levels = catalogue_.Get();
    if (!levels || groups_.empty()) return;
    PreloadGroupOf(levels->GetLevelName(levelId));
}

// The first group listing the name is prepared. A name in no group does nothing, so callers must
// still expect scaleDict and zsMatDict to lack it.
void DisplayStand::PreloadGroupOf(const std::string& name) {
    for (size_t g = 0; g < groups_.size(); ++g)
        if (std::find(groups_[g].begin(), groups_[g].end(), name) != groups_[g].end()) {
            PreloadGroup(g);
            return;
        }
}

// Prepares one page: for each name it stores the scale factor and the model's own materials, and
// leaves a model in the pool. An index out of range or a page already prepared returns at once, so
// it can be called freely before each use.
void DisplayStand::PreloadGroup(size_t groupIndex) {
    if (groupIndex >= groupPreloaded_.size() || groupPreloaded_[groupIndex]) return;
    // Marked before the work, so a page with a missing map or model is not tried again on every
    // request, only after ForgetOldGroups has dropped it.
    groupPreloaded_[groupIndex] = true;
    preparedOrder_.push_back(groupIndex);
    // Older pages are dropped before this one's models are made, so the two sets are not held
    // together longer than needed.
    ForgetOldGroups(groupIndex);
    LevelManager* levels = catalogue_.Get();
    if (!levels) return;
    ResourceManager* cache = ResourceManager::Instance();
    ObjectManager* pools = ObjectManager::Instance();
    GameHost* host = GameHost::Find();
    const std::vector<std::string> noneUnlocked;
    // Without a host the reference falls back to the empty list declared above it, and every level
    // counts as locked.
    const std::vector<std::string>& unlocked = host ? host->GetPlayerData().UnlockLevelNames : noneUnlocked;
    for (const std::string& name : groups_[groupIndex]) {
        const std::string mapPath = "AssetsPackages/Data/Json/" + levels->GetLevelFileName(name) + ".json";
        float factor = kFallbackFactor;
        auto* text = cache->LoadResource<engine::TextAsset>(mapPath);
        if (!text) {
            engine::Log::Error("showcase: the map " + mapPath + " of " + name +
                               " cannot be read; its model is sized as a full board");
        } else {
            try {
                // Malformed data throws here and is caught per level, so one bad map does not stop
                // the rest of the page from being prepared.
                const MapData map = MapData::FromJsonUnchecked(text->Text());
                if (const float f = SizeFactor(map.Width, map.Height); f > 0.0f)
                    factor = f;
                else
                    engine::Log::Error("showcase: the map " + mapPath + " has no size");
            } catch (const std::exception& e) {
                engine::Log::Error("showcase: the map " + mapPath + " is malformed (" + e.what() +
                                   "); its model is sized as a full board");
            }
        }
        if (text) cache->ReleaseResource(mapPath);  // read once: the cache may drop it when it must
        scaleDict[name] = factor;

        engine::Node* model =
            pools->InstantiateObject(MODEL_PATH_PREFIX + levels->GetBoothName(name), false, true);
        if (!model) continue;  // the resource cache has said why
        model->SetLocalScale(Vector3(kModelScale * factor));
        // The model's own materials are recorded before the default one may replace them;
        // SetZsMaterial and UpdateBooth put them back from this list.
        std::vector<engine::Material*>& own = zsMatDict[name];
        own.clear();
        if (engine::MeshRenderer* renderer = RendererOf(model)) {
            for (size_t i = 0; i < renderer->MaterialCount(); ++i)
                own.push_back(renderer->GetSharedMaterial(i));
            // A locked level's model goes into the pool wearing the default material in each slot.
            // If that material did not load, the model keeps its own.
            if (std::find(unlocked.begin(), unlocked.end(), name) == unlocked.end() && DefaultMat)
                for (size_t i = 0; i < renderer->MaterialCount(); ++i)
                    renderer->SetSharedMaterial(i, DefaultMat);
        }
        // UpdateBooth sets the scale again but not the materials of a locked level, so it relies
        // on those put on here.
        pools->ReleaseResource(model);
    }
}

void DisplayStand::ForgetOldGroups(size_t keep) {
    // The pages prepared longest ago, but never the one on the stand nor the one being prepared: their
    // pooled models go (each holds its own mesh), and they are prepared again when next shown.
    while (preparedOrder_.size() > preparedGroupsKept) {
        // Searched from the front, where the pages prepared longest ago stand.
        auto old = std::find_if(preparedOrder_.begin(), preparedOrder_.end(),
                                [&](size_t g) { return g != keep && static_cast<int>(g) != currentIndex; });
        // When only the two protected pages are left, the list may stay above its limit; returning
        // here keeps the loop from running forever.
        if (old == preparedOrder_.end()) return;
        const size_t g = *old;
        preparedOrder_.erase(old);
        // Clearing the flag is what lets PreloadGroup prepare the page again.
        groupPreloaded_[g] = false;
        LevelManager* levels = catalogue_.Get();
        for (const std::string& name : groups_[g]) {
            // The pool is addressed by the checksum of the resource path, so this path must be put
            // together exactly as in the InstantiateObject calls.
            if (levels)
                ObjectManager::Instance()->ClearPoolObject(
                    CRC32::GetCRC32(MODEL_PATH_PREFIX + levels->GetBoothName(name)));
            // The recorded materials and scales go with the models and are filled in again by the
            // next preparation. Names in pendingLit_ stay, so a level still waiting to be lit is
            // not forgotten.
            zsMatDict.erase(name);
            scaleDict.erase(name);
        }
    }
}

// Page events are cut off first. The catalogue may already be gone, hence the test before its view
// is cleared.
void DisplayStand::OnDestroy() {
    pageTurns_.Reset();
    if (LevelManager* levels = catalogue_.Get()) levels->SetBoothView(nullptr);
}

// --- the page ---

void DisplayStand::UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) {
    // The index is trusted only if that group really holds these names; for another list each
    // name's own group is prepared instead.
    if (index >= 0 && static_cast<size_t>(index) < groups_.size() &&
        groups_[static_cast<size_t>(index)] == names)
        PreloadGroup(static_cast<size_t>(index));
    else
        for (const std::string& name : names) PreloadGroupOf(name);
    // Changed only after the preparation above: until then currentIndex still protects the page on
    // show, whose models are in use, from ForgetOldGroups.
    mapNames = names;
    currentIndex = index;
    ObjectManager* pools = ObjectManager::Instance();

    if (bCreate || !currentZshh) {
        // With bCreate the previous hall is neither reused nor released here; the caller has to
        // keep its pointer and release it, as TureThePage does.
        engine::Node* hall = pools->InstantiateObject(ZSHH_PATH, false, true);
        if (hall) {
            hall->SetParent(GetNode(), true);
            hall->SetPosition(ZSHH_POSITION);
        }
        currentZshh = hall;
    }
    SetHallMaterials(currentZshh, index);

    // The old page's models go back before new ones are taken, so a level on both pages can use
    // the same pooled model again. This also happens before the checks below, so an early return
    // leaves an empty list instead of old models.
    for (auto it = zsList.rbegin(); it != zsList.rend(); ++it)
        if (*it) pools->ReleaseResource(*it);
    zsList.clear();

    engine::Node* booth = currentZshh ? currentZshh->Find("Booth") : nullptr;
    if (!booth) {
        engine::Log::Error("showcase: the hall " + ZSHH_PATH +
                           " is missing or has no \"Booth\"; the page is empty");
        return;
    }
    LevelManager* levels = catalogue_.Get();
    if (!levels) return;

    // A row is 33 wide either way: up to 25 names stand 5 to a row, 33 / 4 = 8.25 apart, and more
    // stand 6 to a row, 33 / 5 = 6.6 apart.
    const int perRow = names.size() <= 25 ? 5 : 6;
    const float column = 33.0f / static_cast<float>(perRow - 1);
    // Names beyond MAX_ROWS full rows get no model; PageSlot reports them as not on the page.
    const size_t count = std::min(names.size(), static_cast<size_t>(perRow * MAX_ROWS));
    zsList.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const std::string& name = names[k];
        // With 5 to a row, k = 7 is row 1, column 2, and so stands at x = 16.5, y = -11.1.
        const int r = static_cast<int>(k) / perRow, i = static_cast<int>(k) % perRow;
        engine::Node* model =
            pools->InstantiateObject(MODEL_PATH_PREFIX + levels->GetBoothName(name), false, true);
        zsList.push_back(model);  // null too, so list positions stay those of names
        if (!model) continue;
        model->SetParent(booth, false);
        model->SetLocalPosition({column * static_cast<float>(i), -11.1f * static_cast<float>(r), 0.0f});
        model->SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
        auto factor = scaleDict.find(name);
        model->SetLocalScale(
            Vector3(kModelScale * (factor != scaleDict.end() ? factor->second : kFallbackFactor)));
        // erase returns 1 only if the name was waiting, so a level unlocked while its page was
        // away is lit once and then leaves the set. Its materials were recorded by the preparation
        // at the top.
        if (!pendingLit_.empty() && pendingLit_.erase(name)) {
            auto own = zsMatDict.find(name);
            if (own != zsMatDict.end()) ApplyMaterials(model, own->second);
        }
    }
}

void DisplayStand::SetHallMaterials(engine::Node* hall, int index) {
    if (!hall) return;
    // The looks repeat every three pages: pages 0, 3 and 6 share one pair. The sign uses the same
    // material as the background's second slot.
    const int m = Mod3(index);
    if (engine::MeshRenderer* bg = ChildRenderer(hall, "ZS_beijing")) {
        bg->SetSharedMaterial(0, bgMats_[m]);
        bg->SetSharedMaterial(1, dmMats_[m]);
    }
    if (engine::MeshRenderer* sign = ChildRenderer(hall, "ZS_paizi")) sign->SetSharedMaterial(0, dmMats_[m]);
}

// Slot i gets materials[i], so the list must come from a model of the same level, as those in
// zsMatDict do.
void DisplayStand::ApplyMaterials(engine::Node* model, const std::vector<engine::Material*>& materials) {
    engine::MeshRenderer* renderer = RendererOf(model);
    if (!renderer) return;
    for (size_t i = 0; i < materials.size(); ++i) renderer->SetSharedMaterial(i, materials[i]);
}

void DisplayStand::TureThePage(bool isLeft) {
    // One turn at a time: the flag stays set until the slide ends, because the outgoing hall is
    // still on the stand and is released only then.
    if (isSwitch) return;
    if (groups_.empty()) return;
    isSwitch = true;
    const int count = static_cast<int>(groups_.size());
    int next = isLeft ? currentIndex - 1 : currentIndex + 1;
    // Turning wraps at both ends: left from page 0 gives -1 and so the last page, right from the
    // last gives page 0.
    if (next >= count) next = 0;
    if (next < 0) next = count - 1;

    // Kept here because UpdateBooth overwrites currentZshh with the new hall.
    engine::Node* old = currentZshh;
    UpdateBooth(groups_[static_cast<size_t>(next)], next, true);
    engine::Node* fresh = currentZshh;
    // Without two halls there is no slide and so no completion callback; the flag has to be
    // cleared here or no page could be turned again.
    if (!old || !fresh) {
        if (old) ObjectManager::Instance()->ReleaseResource(old);
        isSwitch = false;
        return;
    }
    // On a left turn the new hall starts Step to the left and both move right; on a right turn
    // everything is mirrored. Equal distance and time keep the halls Step apart all the way.
    const float s = isLeft ? 1.0f : -1.0f;
    const Vector3 from = old->Position();
    fresh->SetPosition({from.x - s * Step, from.y, from.z});
    engine::Tweens::MoveX(fresh, from.x, 0.5f);
    engine::Ref<DisplayStand> self(this);
    engine::Ref<engine::Node> oldRef(old);
    engine::Tweens::MoveX(old, from.x + s * Step, 0.5f).OnComplete([self, oldRef] {
        // The old hall is released even if the stand itself has gone in the meantime; the two
        // references are tested separately.
        if (engine::Node* hall = oldRef.Get()) ObjectManager::Instance()->ReleaseResource(hall);
        if (DisplayStand* stand = self.Get()) stand->isSwitch = false;
    });
}

// Relies on mapNames and zsList sharing positions. A name not on the page, one past the last row
// shown and one whose model is missing all give -1.
int DisplayStand::PageSlot(const std::string& name) const {
    auto it = std::find(mapNames.begin(), mapNames.end(), name);
    if (it == mapNames.end()) return -1;
    const auto slot = static_cast<size_t>(it - mapNames.begin());
    return slot < zsList.size() && zsList[slot] ? static_cast<int>(slot) : -1;
}

engine::Node* DisplayStand::PageModel(const std::string& name) const {
    const int slot = PageSlot(name);
    return slot < 0 ? nullptr : zsList[static_cast<size_t>(slot)];
}

// Gives the middle of the picture, not its foot: the model stands on its origin, so half its
// height in the world is added. Without a renderer or a mesh the origin itself is returned, still
// as a success; on failure out is left unchanged.
bool DisplayStand::PagePos(const std::string& name, Vector3& out) const {
    engine::Node* model = PageModel(name);
    if (!model) return false;
    out = model->Position();
    engine::MeshRenderer* renderer = RendererOf(model);
    if (!renderer) return true;
    if (auto mesh = engine::MeshLibrary::Get(renderer->Mesh())) {
        const engine::Bounds b = engine::Bounds::Transformed(mesh->boundsMin, mesh->boundsMax,
                                                             renderer->GetNode()->LocalToWorld());
        out.y += (b.max.y - b.min.y) * 0.5f;
    }
    return true;
}

Vector3 DisplayStand::GetPos(const std::string& name) {
    Vector3 pos(0.0f);
    if (PagePos(name, pos)) return pos;
    // Not on this page: the middle of the booth, where nothing is hidden by a wrong guess.
    engine::Node* booth = currentZshh ? currentZshh->Find("Booth") : nullptr;
    // Half of the 33 wide row and two rows of 11.1 down, in the booth's own coordinates.
    return booth ? booth->TransformPoint({16.5f, -22.2f, 0.0f}) : ZSHH_POSITION;
}

void DisplayStand::SetZsMaterial(const std::string& mapname) {
    // Fills zsMatDict for a page not prepared yet; without it the lookup below would fail for a
    // level whose page has not been shown.
    PreloadGroupOf(mapname);
    auto own = zsMatDict.find(mapname);
    if (own == zsMatDict.end()) {
        engine::Log::Warning("showcase: " + mapname +
                             " has no model on the stand (no group lists it, or its model is missing)");
        return;
    }
    engine::Node* model = PageModel(mapname);
    if (!model) {
        pendingLit_.insert(mapname);  // lit when its page is next shown
        return;
    }
    ApplyMaterials(model, own->second);

    engine::Node* effect = ObjectManager::Instance()->InstantiateObject(EFFECT_PATH, false, true);
    if (!effect) return;
    effect->SetParent(GetNode(), false);
    // Set in world space after the parent, because GetPos returns a world position.
    effect->SetPosition(GetPos(mapname));
    effect->SetLocalScale(Vector3(1.0f));
    engine::Ref<engine::Node> effectRef(effect);
    // Runs once after 5 seconds and returns the effect to the pool, unless the node has been
    // destroyed by then.
    TimerSys::Instance()->AddTimeTask(
        [effectRef](int) {
            if (engine::Node* node = effectRef.Get()) ObjectManager::Instance()->ReleaseResource(node);
        },
        5.0, TimerUnit::Second, 1);
}

// --- the end of a level ---

void DisplayStand::ShowAnim(engine::Node* cameraTrans, engine::Node* lightTrans, engine::Node* zmszTrans) {
    // Puts a node exactly on its mount by zeroing its local position and rotation; the scale is
    // not set here. A missing node or mount is passed over, so one absent part does not stop the
    // others.
    auto mount = [](engine::Node* node, engine::Node* parent) {
        if (!node || !parent) return;
        // A move still running on the node (the board camera's fitting) would drag it off its mount.
        engine::Tweens::Kill(node);
        node->SetParent(parent, true);
        node->SetLocalPosition(Vector3(0.0f));
        node->SetLocalEulerAngles(Vector3(0.0f));
    };
    mount(cameraTrans, cameraParentTrans);
    mount(lightTrans, lightParentTrans);
    if (zmszParentTrans) {
        // Undoes the end of an earlier ShowAnim_2, which shrinks this mount to 0.3 and hides it.
        // It has to happen before the picture is attached, as that keeps the picture's world
        // transform.
        zmszParentTrans->SetActive(true);
        zmszParentTrans->SetLocalScale(Vector3(1.0f));
        mount(zmszTrans, zmszParentTrans);
        const std::string* finished = FinishedLevelName();
        const std::string name = finished ? *finished : std::string();
        // Makes sure the level's factor is in scaleDict before it is looked up.
        PreloadGroupOf(name);
        auto factor = scaleDict.find(name);
        transitionPicture_ = engine::Ref<engine::Node>(zmszTrans);
        // 0 stands for no target size; FinishTransition then leaves the picture's scale alone.
        transitionScale_ = factor != scaleDict.end() ? factor->second : 0.0f;
        if (zmszTrans && factor != scaleDict.end())
            engine::Tweens::Scale(zmszTrans, factor->second, 0.2f);
        else
            engine::Log::Warning("showcase: the level '" + name +
                                 "' belongs to no group; its picture keeps its size");
    }
    if (playableDirector && playableDirector->Asset()) {
        // An earlier run or FinishTransition may have left the time at the end, so it is set back
        // before playing.
        playableDirector->SetTime(0);
        playableDirector->Play();
    }
    // A token for this transition's sound. The stand holds the only strong reference and the timer
    // a weak one, so resetting or replacing it cancels the pending sound without touching the
    // timer.
    winSoundDue_ = std::make_shared<int>(0);
    const std::weak_ptr<int> due = winSoundDue_;
    engine::Ref<DisplayStand> self(this);
    TimerSys::Instance()->AddFrameTask(
        [self, due](int) {
            DisplayStand* stand = self.Get();
            // The token is gone if FinishTransition has already played the sound or a newer
            // transition has put its own in place.
            if (!stand || due.expired()) return;
            stand->winSoundDue_.reset();
            AudioManager::Instance()->PlayUIAudio(kWinSound);
        },
        60, 1);
}

// Brings a running transition to its final state at once. Each part is tested on its own, so
// calling it with nothing running, or twice, does not play the sound again.
void DisplayStand::FinishTransition() {
    if (playableDirector && playableDirector->Asset())
        playableDirector->SetTime(playableDirector->Duration());
    if (engine::Node* picture = transitionPicture_.Get(); picture && transitionScale_ > 0.0f) {
        // The scaling may still be running and would overwrite the final size on its next step.
        engine::Tweens::Kill(picture);
        picture->SetLocalScale(Vector3(transitionScale_));
    }
    // The fanfare belongs to the transition: it sounds now rather than over the complete screen later.
    if (winSoundDue_) {
        winSoundDue_.reset();
        AudioManager::Instance()->PlayUIAudio(kWinSound);
    }
}

void DisplayStand::ShowAnim_2() {
    const std::string* finished = FinishedLevelName();
    if (!finished) {
        engine::Log::Warning("showcase: no finished level to fly in");
        return;
    }
    // Copied, because the callback below uses the name 0.75 seconds later, when the flow may hold
    // another level.
    const std::string name = *finished;
    // The fly-in owns the mounts from here; a transition still running would pull them back.
    if (playableDirector) playableDirector->Pause();
    engine::SequenceHandle fly = engine::Tweens::Sequence();
    // All four moves start together at time 0; the camera arrives after 0.5 seconds and the rest
    // end at 0.75.
    if (cameraParentTrans) {
        fly.Insert(0.0f, engine::Tweens::LocalMove(cameraParentTrans, toCamera, 0.5f));
        fly.Insert(0.0f, engine::Tweens::Rotate(cameraParentTrans, Vector3(0.0f), 0.75f));
    }
    if (zmszParentTrans) {
        // The target is worked out now, so the page holding the level should already be on the
        // stand; otherwise the picture flies to the middle of the booth.
        fly.Insert(0.0f, engine::Tweens::Move(zmszParentTrans, GetPos(name), 0.75f));
        fly.Insert(0.0f, engine::Tweens::Scale(zmszParentTrans, 0.3f, 0.75f));
    }
    engine::Ref<DisplayStand> self(this);
    // Timed to the longest of the moves, so the swap from flown picture to lit model happens on
    // arrival.
    TimerSys::Instance()->AddTimeTask(
        [self, name](int) {
            DisplayStand* stand = self.Get();
            if (!stand) return;
            AudioManager::Instance()->PlayUIAudio(kRightSound);
            // Hides the flown picture together with its mount, as the model in the slot takes its
            // place; the next ShowAnim shows the mount again.
            if (stand->zmszParentTrans) stand->zmszParentTrans->SetActive(false);
            stand->SetZsMaterial(name);
            // The level flow saves the player data later.
            if (GameHost* host = GameHost::Find()) {
                // A reference to the host's own list, which PreloadGroup also reads to decide
                // which models keep their materials. The search keeps a replayed level from being
                // entered twice.
                std::vector<std::string>& unlocked = host->GetPlayerData().UnlockLevelNames;
                if (std::find(unlocked.begin(), unlocked.end(), name) == unlocked.end())
                    unlocked.push_back(name);
            }
        },
        0.75, TimerUnit::Second, 1);
}

// --- development keys ---

void DisplayStand::Update() {
    // The arrow keys go through TureThePage like page events do, so a press during a slide is
    // ignored.
    if (!DevKeysEnabled()) return;
    const engine::InputState& input = GetWorld().GetInput();
    if (input.KeyPressed(engine::Key::Left)) TureThePage(true);
    if (input.KeyPressed(engine::Key::Right)) TureThePage(false);
}

}  // namespace cubefill
