#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/common_tools.h"
#include "core/component_singleton.h"
#include "core/event.h"
#include "engine/scene/object.h"
#include "leveldata/booth_view.h"

namespace engine {
class Material;
class Node;
class TimelineAsset;
class TimelinePlayer;
}  // namespace engine

namespace cubefill {

class LevelManager;

// The showcase gallery on the stand template "Assets_puzzle/Prefabs/Zhanshi/zhuanchang": one page (hall)
// of level models laid out on a booth, locked ones in a plain material; the end-of-level transition with
// the camera, the light and the finished picture; the fly-in of the picture onto its place; page turns.
class DisplayStand : public ComponentSingleton<DisplayStand>, public BoothView {
  public:
    static inline const Vector3 ZSHH_POSITION{0.0f, 1.01f, 112.5f};
    static inline const std::string ZSHH_PATH = "Assets_puzzle/Prefabs/Zhanshi/ZS_hh";
    static inline const std::string TIMELINE_PATH = "Assets_puzzle/Animations/zhuanchangTimeline";
    static inline const std::string DEFAULT_MAT_PATH = "Assets_puzzle/Models/Materials/Add/ZS_huangse_2";
    static inline const std::string EFFECT_PATH = "Assets_puzzle/Prefabs/Effects/FX_xxbaozha";
    static inline const std::string MODEL_PATH_PREFIX = "AssetsPackages/Prefabs/";
    static constexpr float Step = 101.0f;
    static constexpr int MAX_ROWS = 5;
    static inline const std::array<std::string, 3> bgmatPaths{
        "Assets_puzzle/Models/Materials/Add/ZS_beijing", "Assets_puzzle/Models/Materials/Add/ZS_beijing_2",
        "Assets_puzzle/Models/Materials/Add/ZS_beijing_3"};
    static inline const std::array<std::string, 3> dmmatPaths{
        "Assets_puzzle/Models/Materials/Add/ZS_dimian", "Assets_puzzle/Models/Materials/Add/ZS_dimian_2",
        "Assets_puzzle/Models/Materials/Add/ZS_dimian_3"};

    void UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) override;
    void TureThePage(bool isLeft);
    void SetZsMaterial(const std::string& mapname);
    void ShowAnim(engine::Node* cameraTrans, engine::Node* lightTrans, engine::Node* zmszTrans);
    void ShowAnim_2();
    // Puts the end-of-level transition at its end at once (the player tapped through it): the timeline
    // at its last pose, the picture at its showcase size, the fanfare played now if it was still due.
    void FinishTransition();
    Vector3 GetPos(const std::string& name);
    void OpenCamera(bool bOpen) { (void)bOpen; }

    std::vector<engine::Node*> zsList;
    std::unordered_map<std::string, std::vector<engine::Material*>> zsMatDict;
    std::unordered_map<std::string, float> scaleDict;
    engine::Node* cameraParentTrans = nullptr;
    engine::Node* lightParentTrans = nullptr;
    engine::Node* zmszParentTrans = nullptr;
    engine::TimelinePlayer* playableDirector = nullptr;
    std::vector<std::string> mapNames;
    engine::Material* DefaultMat = nullptr;
    engine::Node* currentZshh = nullptr;
    int currentIndex = 0;
    bool isSwitch = false;
    Vector3 toCamera{0.0f, 33.5f, 60.0f};
    // Pages kept prepared (their models pooled) at most; the one shown and the one being prepared are
    // never let go.
    size_t preparedGroupsKept = 3;

    // A level's size factor: 17 over the larger side of its map (0 for an empty map).
    static float SizeFactor(int width, int height);
    // Gives the timeline player this asset and binds its three tracks to the mounts; a missing track is
    // logged once and its mount left alone.
    void BindTimeline(engine::TimelineAsset* timeline);

    // The page's model of a level, or null when the page does not show it.
    engine::Node* PageModel(const std::string& name) const;
    // Prepares the models of the page that lists the level (its size factor, its own materials, the plain
    // look while locked); every other page is prepared when it is first needed.
    void PreloadPageOf(int levelId);

    // Levels lit while their page was not shown; their models are lit when the page is next built.
    const std::unordered_set<std::string>& PendingLit() const { return pendingLit_; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void PreloadGroup(size_t group);
    // Unprepares the pages prepared longest ago beyond preparedGroupsKept (not `keep`, not the page shown):
    // what a page keeps (a pooled model with its mesh per level) stays bounded however many are played.
    void ForgetOldGroups(size_t keep);
    // The group listing name, prepared; nothing when no group lists it.
    void PreloadGroupOf(const std::string& name);
    void SetHallMaterials(engine::Node* hall, int index);
    void ApplyMaterials(engine::Node* model, const std::vector<engine::Material*>& materials);
    // The page position of name, or -1.
    int PageSlot(const std::string& name) const;
    bool PagePos(const std::string& name, Vector3& out) const;

    std::vector<std::vector<std::string>> groups_;
    std::array<engine::Material*, 3> bgMats_{};
    std::array<engine::Material*, 3> dmMats_{};
    std::unordered_set<std::string> pendingLit_;
    engine::Ref<LevelManager> catalogue_;
    std::vector<bool> groupPreloaded_;
    std::deque<size_t> preparedOrder_;  // prepared groups, the earliest first
    Subscription pageTurns_;            // "OnPage", from the stand's creation
    // The transition's picture and the size ShowAnim grows it to (0: none).
    engine::Ref<engine::Node> transitionPicture_;
    float transitionScale_ = 0.0f;
    // Set while the transition's fanfare is still to come; its frame task holds it weakly.
    std::shared_ptr<int> winSoundDue_;
};

}  // namespace cubefill
