/*
 * Fills a grid with one numbered button per level and acts on the choice. Awake captures the
 * template button in a cloner, and OnEnable then rebuilds the grid from it, so the capture has to
 * come first. A click stores the level id in the player data, starts the load through the level
 * flow and closes the panel.
 */
#include "screens/select_level_panel.h"

#include <string>

#include "audio/audio_manager.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "leveldata/level_manager.h"
#include "save/player_data.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

// The grid: columns of buttons of this pitch, filled row by row from the top of the content node.
constexpr int kColumns = 8;
constexpr float kPitchX = 124.0f;
constexpr float kPitchY = 118.0f;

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
    // The template is captured before it is hidden, and the clones are switched on one by one in
    // InitButtonGroup.
    if (engine::Node* prefab = mButtonPrefab.Get()) {
        buttonCloner_.Capture(prefab);
        if (prefab->ActiveSelf()) prefab->SetActive(false);
    }
}

void SelectLevelPanel::OnDestroy() {
    if (engine::Button* close = mCloseBtn.Get()) close->onClick.RemoveListener(closeHook_);
}

void SelectLevelPanel::OnEnable() {
    InitButtonGroup();
}

void SelectLevelPanel::OnEnter() {
    BasePanel::OnEnter();
    // Over the HUD, which shares its layer.
    GetNode()->SetAsLastSibling();
}

void SelectLevelPanel::InitButtonGroup() {
    engine::Node* content = mContent.Get();
    if (!content) return;
    const int n = LevelManager::Instance()->LevelCount();
    // Counts down so that removing a child does not shift those still to be visited. The template
    // button may sit in the same node and must survive, as later rebuilds need it.
    for (size_t i = content->ChildCount(); i-- > 0;)
        if (engine::Node* child = content->GetChild(i); child && child != mButtonPrefab.Get())
            child->Destroy();
    for (int id = 1; id <= n; ++id) {
        engine::Node* button = buttonCloner_.Clone(content);
        if (!button) break;
        button->SetName("Level" + std::to_string(id));
        button->SetActive(true);
        LayOutButton(button, id - 1);
        if (auto* label = button->GetComponentInChildren<engine::Text>(true))
            label->text = std::to_string(id);
        // The id is captured by value, so each button keeps its own level after the loop has moved
        // on.
        if (auto* b = button->GetComponent<engine::Button>())
            b->onClick.AddListener([this, id] { OnChooseLevel(id); });
    }
    // A catalogue longer than the box has room for is shrunk to fit, so every level stays reachable.
    const int rows = (n + kColumns - 1) / kColumns;
    const float needed = static_cast<float>(rows) * kPitchY;
    const float room = engine::RectTransform::Of(content)->GetRect().height;
    // 13 rows need 1534 units; with room for 1180 the scale is about 0.77. A height of zero keeps
    // scale 1 and avoids a collapsed grid.
    const float scale = needed > room && room > 0.0f ? room / needed : 1.0f;
    content->SetLocalScale(glm::vec3(scale, scale, 1.0f));
}

void SelectLevelPanel::LayOutButton(engine::Node* button, int index) const {
    engine::RectTransform* rect = engine::RectTransform::Of(button);
    const int column = index % kColumns;
    const int row = index / kColumns;
    rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect->SetPivot({0.5f, 0.5f});
    // Columns are centred on the top anchor: index 9 is column 1, row 1, at x = (1 - 3.5) * 124 =
    // -310 and y = -59 - 118 = -177.
    rect->SetAnchoredPosition({(static_cast<float>(column) - (kColumns - 1) / 2.0f) * kPitchX,
                               -kPitchY / 2.0f - static_cast<float>(row) * kPitchY});
}

void SelectLevelPanel::OnChooseLevel(int id) {
    // The id is stored before LoadGame is called, so the load starts with the new choice in place.
    GameHost::Instance()->GetPlayerData().levelId = id;
    LevelFlow::Instance()->LoadGame();
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(PanelName);
}

void SelectLevelPanel::OnClickClose() {
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(PanelName);
}

}  // namespace cubefill
