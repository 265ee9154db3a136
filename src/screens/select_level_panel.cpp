/*
 * Fills the level list with one page of cloned buttons and turns a click into a change of level.
 * On waking, the panel captures its model button, makes the two page buttons from it and loads the
 * mark sprites so that they stay held. Each time it is enabled it finds the page of the player's
 * level and rebuilds the buttons from the level count and the player data; the page buttons change
 * the page number and rebuild the same way. A choice goes through the player data to the level
 * flow, and then the panel closes.
 */
#include "screens/select_level_panel.h"

#include <algorithm>
#include <string>

#include "audio/audio_manager.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "leveldata/level_manager.h"
#include "resources/resource_manager.h"
#include "save/player_data.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

// The grid: columns of buttons of this pitch, filled row by row from the top of the content node.
constexpr int kColumns = 8;
// Distances between the centres of neighbouring buttons. The vertical one also decides how many
// rows fit, so changing it changes the number of levels on a page.
constexpr float kPitchX = 124.0f;
constexpr float kPitchY = 118.0f;
// A locked level's number, dimmed on its grey button.
constexpr glm::vec4 kLockedText{1.0f, 1.0f, 1.0f, 0.55f};
constexpr glm::vec4 kOpenText{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

SelectLevelPanel::SelectLevelPanel() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void SelectLevelPanel::Awake() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
    if (engine::Button* close = mCloseBtn.Get())
        closeHook_ = close->onClick.AddListener([this] { OnClickClose(); });
    // The capture has to precede MakePageButtons, which clones from it. The original is hidden
    // afterwards, and since a copy may come out inactive, each one is activated explicitly after
    // cloning.
    if (engine::Node* prefab = mButtonPrefab.Get()) {
        buttonCloner_.Capture(prefab);
        if (prefab->ActiveSelf()) prefab->SetActive(false);
    }
    MakePageButtons();
    ResourceManager* cache = ResourceManager::Instance();
    for (Mark mark : {Mark::Finished, Mark::Current, Mark::Reached, Mark::Locked}) {
        std::string& held = heldSprites_[static_cast<size_t>(mark)];
        // The path is noted only after a successful load, so OnDestroy releases exactly the holds
        // taken here; a path already noted is not loaded a second time.
        if (held.empty() && cache->LoadResource<engine::Sprite>(SpriteOf(mark))) held = SpriteOf(mark);
    }
}

// Example with 10 levels, levelId 3 and a furthest level of 7: row 3 is Current, rows 1, 2, 4, 5
// and 6 are Finished, 7 is Reached and 8 to 10 are Locked.
SelectLevelPanel::Mark SelectLevelPanel::MarkOf(int id, int levelCount, const PlayerData& player) {
    // At least 1, so the remainder below never divides by zero.
    const int n = std::max(levelCount, 1);
    // Level ids run on past the catalogue: with 10 levels, levelId 13 gives 12 % 10 + 1 = 3.
    const int current = (player.levelId - 1) % n + 1;
    // Tested first, so the level in play is shown as Current even when it is also finished or the
    // furthest one.
    if (id == current) return Mark::Current;
    const int furthest = FurthestLevel(player);
    if (furthest > n || id < furthest) return Mark::Finished;
    return id == furthest ? Mark::Reached : Mark::Locked;
}

// The path serves as the key for both loading and releasing. Reached leaves the switch to share
// the final return, so the function has a result for every value.
const char* SelectLevelPanel::SpriteOf(Mark mark) {
    switch (mark) {
        case Mark::Finished:
            return "Assets_puzzle/UGUI/Img/btn_level_done.png";
        case Mark::Current:
            return "Assets_puzzle/UGUI/Img/btn_level_current.png";
        case Mark::Locked:
            return "Assets_puzzle/UGUI/Img/btn_level_locked.png";
        case Mark::Reached:
            break;
    }
    return "Assets_puzzle/UGUI/Img/btn_level.png";
}

void SelectLevelPanel::MakePageButtons() {
    engine::Node* content = mContent.Get();
    // The page buttons go beside the grid, not into it: BuildPage destroys the content's children
    // on each rebuild and would take them along.
    engine::Node* box = content ? content->Parent() : nullptr;
    if (!box) return;
    const auto make = [&](const char* name, const char* label, float x, int step) {
        engine::Node* button = buttonCloner_.Clone(box);
        if (!button) return engine::Ref<engine::Node>();
        button->SetName(name);
        button->SetActive(true);
        engine::RectTransform* rect = engine::RectTransform::Of(button);
        // Anchored to the bottom centre of the box, 64 above its edge; the two calls below put
        // them at x = -248 and x = 248.
        rect->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
        rect->SetPivot({0.5f, 0.5f});
        rect->SetAnchoredPosition({x, 64.0f});
        if (auto* text = button->GetComponentInChildren<engine::Text>(true)) text->text = label;
        if (auto* b = button->GetComponent<engine::Button>())
            b->onClick.AddListener([this, step] {
                AudioManager::Instance()->PlayUIAudio("Assets_puzzle/Wav/anniu.wav");
                // The sum may be -1 or one past the last page; ShowPage wraps it.
                ShowPage(page_ + step);
            });
        return engine::Ref<engine::Node>(button);
    };
    prevPage_ = make("btn_PrevPage", "<", -kPitchX * 2.0f, -1);
    nextPage_ = make("btn_NextPage", ">", kPitchX * 2.0f, +1);
}

// Whole rows only: a height of 600 gives 600 / 118 = 5 rows and 40 levels. A grid with no height,
// or no content node, still counts as one row, so the size is at least 8 and can be divided by.
int SelectLevelPanel::PageSize() const {
    engine::Node* content = mContent.Get();
    const float room = content ? engine::RectTransform::Of(content)->GetRect().height : 0.0f;
    const int rows = std::max(1, static_cast<int>(room / kPitchY));
    return rows * kColumns;
}

int SelectLevelPanel::PageCount() const {
    const int n = LevelManager::Instance()->LevelCount();
    // Rounded up: 81 levels at 40 a page give (81 + 39) / 40 = 3 pages. An empty catalogue still
    // has one page, which keeps ShowPage from dividing by zero.
    return std::max(1, (n + PageSize() - 1) / PageSize());
}

void SelectLevelPanel::ShowPage(int page) {
    const int pages = PageCount();
    // The remainder of a negative number is negative in C++, hence the added count: of 3 pages, -1
    // becomes 2 and 3 becomes 0.
    page_ = ((page % pages) + pages) % pages;
    BuildPage();
}

void SelectLevelPanel::OnDestroy() {
    if (engine::Button* close = mCloseBtn.Get()) close->onClick.RemoveListener(closeHook_);
    ResourceManager* cache = ResourceManager::Instance();
    for (std::string& held : heldSprites_)
        if (!held.empty()) cache->ReleaseResource(held);
}

void SelectLevelPanel::OnEnable() {
    InitButtonGroup();
}

void SelectLevelPanel::InitButtonGroup() {
    // The page of the player's level (after the last level the numbers go round the catalogue again).
    const int n = LevelManager::Instance()->LevelCount();
    const int levelId = GameHost::Instance()->GetPlayerData().levelId;
    // Counted from zero: with 50 levels and 40 a page, levelId 45 gives row 44 and so page 1,
    // while levelId 53 gives row 2 on page 0. An empty catalogue or a level id below 1 opens the
    // first page.
    const int row = n > 0 && levelId > 0 ? (levelId - 1) % n : 0;
    page_ = row / PageSize();
    BuildPage();
}

void SelectLevelPanel::OnEnter() {
    BasePanel::OnEnter();
    // Over the HUD, which shares its layer.
    GetNode()->SetAsLastSibling();
}

void SelectLevelPanel::BuildPage() {
    engine::Node* content = mContent.Get();
    if (!content) return;
    const int n = LevelManager::Instance()->LevelCount();
    const int size = PageSize();
    // Page 1 at 40 a page covers ids 41 to 80, cut at the catalogue's end. Without levels, last is
    // 0 and first is 1, so no button is made.
    const int first = page_ * size + 1;
    const int last = std::min(n, first + size - 1);
    const PlayerData& player = GameHost::Instance()->GetPlayerData();
    // Walked from the end, so a child leaving the list does not shift those still to be visited.
    // The model button may sit among them and is kept.
    for (size_t i = content->ChildCount(); i-- > 0;)
        if (engine::Node* child = content->GetChild(i); child && child != mButtonPrefab.Get())
            child->Destroy();
    for (int id = first; id <= last; ++id) {
        engine::Node* button = buttonCloner_.Clone(content);
        // Leaves the loop, not the method, so the page buttons are still brought up to date below.
        if (!button) break;
        button->SetName("Level" + std::to_string(id));
        button->SetActive(true);
        LayOutButton(button, id - first);
        const Mark mark = MarkOf(id, n, player);
        if (auto* label = button->GetComponentInChildren<engine::Text>(true)) {
            label->text = std::to_string(id);
            label->color = mark == Mark::Locked ? kLockedText : kOpenText;
        }
        if (auto* image = button->GetComponent<engine::Image>())
            if (auto* sprite = ResourceManager::Instance()->LoadResource<engine::Sprite>(SpriteOf(mark))) {
                // Each load takes a hold of its own, given back at once; the hold taken in Awake
                // is what keeps the sprite in use by the buttons.
                image->sprite = sprite;
                ResourceManager::Instance()->ReleaseResource(SpriteOf(mark));  // held by the panel
            }
        if (auto* b = button->GetComponent<engine::Button>()) {
            b->interactable = mark != Mark::Locked;
            b->onClick.AddListener([this, id] { OnChooseLevel(id); });
        }
    }
    // A catalogue of one page needs no page buttons.
    const bool paged = n > size;
    // Either reference is empty when its copy could not be made.
    for (engine::Node* b : {prevPage_.Get(), nextPage_.Get()})
        if (b && b->ActiveSelf() != paged) b->SetActive(paged);
}

// The index counts from the start of the page. Index 10 is column 2 of row 1: x = (2 - 3.5) * 124
// = -186 and y = -59 - 118 = -177, measured from the top centre of the grid to the button's
// centre, so each row is centred.
void SelectLevelPanel::LayOutButton(engine::Node* button, int index) const {
    engine::RectTransform* rect = engine::RectTransform::Of(button);
    const int column = index % kColumns;
    const int row = index / kColumns;
    rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition({(static_cast<float>(column) - (kColumns - 1) / 2.0f) * kPitchX,
                               -kPitchY / 2.0f - static_cast<float>(row) * kPitchY});
}

void SelectLevelPanel::OnChooseLevel(int id) {
    PlayerData& player = GameHost::Instance()->GetPlayerData();
    // A level not reached yet cannot be chosen (its button is locked too).
    if (MarkOf(id, LevelManager::Instance()->LevelCount(), player) == Mark::Locked) return;
    // Stored before the load, since LoadGame is not told which level to take. The reference is to
    // the host's own player data, not a copy.
    player.levelId = id;
    LevelFlow::Instance()->LoadGame();
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(PanelName);
}

// Closes the list without touching the player data, so the level in play stays as it was.
void SelectLevelPanel::OnClickClose() {
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(PanelName);
}

}  // namespace cubefill
