#pragma once

#include <array>
#include <string>

#include "engine/scene/object.h"
#include "screens/node_clone.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
}

namespace cubefill {

struct PlayerData;

// The level list: numbered buttons for the catalogue's levels, a page at a time (as many rows as the
// grid has room for), with buttons to the previous and next page; a choice loads that level and closes
// the list. It opens on the page of the player's level and is rebuilt every time it is shown. Each
// button is marked: finished (a check), the level in play (framed), the furthest level reached (plain)
// or not reached yet (a lock; it cannot be chosen). Replaying a finished level moves no progress back:
// the marks follow the furthest level reached (FurthestLevel), not the level in play.
class SelectLevelPanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    SelectLevelPanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/SelectLevelPanel";

    engine::Ref<engine::Button> mCloseBtn;
    // One level button (a label and a button), kept inactive as the template of the others.
    engine::Ref<engine::Node> mButtonPrefab;
    // The grid the buttons go into.
    engine::Ref<engine::Node> mContent;

    void OnEnter() override;
    void InitButtonGroup();
    void OnClickClose();
    void OnChooseLevel(int id);
    // Shows page `page` (0 for the first), wrapping round at either end.
    void ShowPage(int page);
    int Page() const { return page_; }
    int PageCount() const;
    // Levels on one page: the grid's columns times the rows its box has room for.
    int PageSize() const;
    engine::Node* PrevPageButton() const { return prevPage_.Get(); }
    engine::Node* NextPageButton() const { return nextPage_.Get(); }

    enum class Mark { Finished, Current, Reached, Locked };
    // The mark of catalogue row `id` (1..levelCount) for a player: the row of the level in play is
    // Current; rows before the furthest level reached are Finished (all of them once every level was
    // finished); the furthest one is Reached; the rest are Locked.
    static Mark MarkOf(int id, int levelCount, const PlayerData& player);
    // The sprite of each mark.
    static const char* SpriteOf(Mark mark);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void LayOutButton(engine::Node* button, int index) const;
    // The two page buttons, copies of the level button under the grid's box.
    void MakePageButtons();
    void BuildPage();

    int page_ = 0;
    engine::Ref<engine::Node> prevPage_, nextPage_;

    NodeCloner buttonCloner_;
    // The marks' sprites, held from the panel's creation to its end.
    std::array<std::string, 4> heldSprites_;
    int closeHook_ = 0;
};

}  // namespace cubefill
