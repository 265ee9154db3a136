/*
 * Builds the JSON picture of what one frame shows, reading the world's nodes and components.
 * ScreenLayoutJson collects the shown UI rectangles first, then projects the board's cells and the
 * waiting cubes through the main camera. Each element's corner points go into a Box, which reduces
 * them to one screen rectangle. Parts that cannot be found are left out, so a partial result is
 * still returned.
 */
#include "screen_layout.h"

#include <algorithm>
#include <string>

#include "ads/ad_overlay.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "screens/board_panel.h"
#include "screens/notice_panel.h"

namespace cubefill {
namespace {

// Smallest upright rectangle around the points added. The edges start inverted (low at 1e9, high
// at -1e9), so the first point sets all four: adding (10, 20) and then (4, 30) gives 4, 20, 10,
// 30.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(const glm::vec3& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Four plain numbers in braces become a JSON array, in the order left, bottom, right, top.
    nlohmann::json Json() const { return {x0, y0, x1, y1}; }
};

// Alpha is dropped; the array holds red, green and blue only.
nlohmann::json Colour(const glm::vec4& c) {
    return {c.r, c.g, c.b};
}

// Picks the camera by its node's name, since a world can hold several; null when none matches,
// which leaves the board out of the result.
engine::Camera* MainCamera(engine::World& world) {
    for (engine::Camera* camera : world.FindAll<engine::Camera>())
        if (camera->GetNode()->Name() == "Main Camera") return camera;
    return nullptr;
}

// A shown UI element's screen rectangle, or nothing when it is hidden.
void AddObstacle(nlohmann::json& out, engine::Node* node) {
    if (!node || !node->ActiveInHierarchy()) return;
    auto* rect = node->GetComponent<engine::RectTransform>();
    if (!rect) return;
    rect->SyncChain();
    Box box;
    // These corners count as screen pixels already, so they skip the camera projection that cells
    // and cubes go through.
    for (const glm::vec3& corner : rect->GetWorldCorners()) box.Add(corner);
    out.push_back({{"name", node->Name()}, {"box", box.Json()}});
}

}  // namespace

nlohmann::json ScreenLayoutJson(engine::World& world) {
    nlohmann::json out = {
        {"screen", {{"width", world.GetScreen().width}, {"height", world.GetScreen().height}}},
        {"cells", nlohmann::json::array()},
        {"tray", nlohmann::json::array()},
        {"obstacles", nlohmann::json::array()}};
    if (GameRoot* root = GameRoot::FindIn(world)) out["level"] = root->GetPlayerData().levelId;
    // The casts give the braced list one element type. Either panel may be absent, hence the null
    // check in the loop.
    for (engine::Component* panel : {static_cast<engine::Component*>(world.FindFirstActive<BoardPanel>()),
                                     static_cast<engine::Component*>(world.FindFirstActive<NoticePanel>())}) {
        if (!panel) continue;
        engine::Node* node = panel->GetNode();
        for (engine::Button* button : node->GetComponentsInChildren<engine::Button>())
            AddObstacle(out["obstacles"], button->GetNode());
        AddObstacle(out["obstacles"], node->Find("Progress"));
        AddObstacle(out["obstacles"], node->Find("Introduction"));
    }
    if (AdOverlay* ads = world.FindFirstActive<AdOverlay>()) AddObstacle(out["obstacles"], ads->BannerNode());

    GameManager* game = GameManager::FindIn(world);
    engine::Camera* camera = MainCamera(world);
    // Returning here keeps the screen size, level and obstacles gathered so far, with cells and
    // tray as empty arrays.
    if (!game || !game->mMapManager || !game->LevelLoaded() || !camera) return out;
    const MapManager& board = *game->mMapManager;
    if (board.BackMat) out["background"] = Colour(board.BackMat->Color());
    const MapData& map = game->mapData;
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y) {
            // The table is stored column by column: with Height 4, cell (2, 3) is entry 2 * 4 + 3
            // = 11. An entry of 0, or one past the table's end, gives no box.
            const size_t at = static_cast<size_t>(x * map.Height + y);
            if (at >= map.Table.size() || map.Table[at] == 0) continue;
            const Vector3 centre = board.CellPosition(Point(x, y), 0.0f);
            Box box;
            // Eight corners of a unit cube standing on the cell: half a unit to each side, and
            // from the floor up to 1.
            for (float dx : {-0.5f, 0.5f})
                for (float dy : {0.0f, 1.0f})
                    for (float dz : {-0.5f, 0.5f})
                        box.Add(camera->WorldToScreenPoint(centre + Vector3(dx, dy, dz)));
            out["cells"].push_back(box.Json());
        }
    for (BlockItem* item : board.CurrentBlockItems) {
        // Waiting in the tray: not placed, and not in a player's hand or flying back (not clickable).
        if (!item || item->IsDestroyed() || item->IsFixed() || !item->isClick) continue;
        engine::Node* node = item->GetNode();
        for (size_t i = 0; i < node->ChildCount(); ++i) {
            engine::Node* cube = node->GetChild(i);
            auto* renderer = cube->GetComponent<engine::MeshRenderer>();
            engine::Material* material = renderer ? renderer->GetSharedMaterial(0) : nullptr;
            // Children without a renderer or material have no colour to report, so they are not
            // listed as cubes.
            if (!material) continue;
            // Half the world scale is the reach from the centre: a scale of 0.8 puts corners 0.4
            // away along each axis.
            const glm::vec3 half = cube->LossyScale() * 0.5f;
            Box box;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f})
                    for (float sz : {-1.0f, 1.0f})
                        box.Add(camera->WorldToScreenPoint(cube->Position() + glm::vec3(sx, sy, sz) * half));
            const glm::vec3 top =
                camera->WorldToScreenPoint(cube->Position() + glm::vec3(0.0f, half.y, 0.0f));
            out["tray"].push_back(
                {{"box", box.Json()}, {"top", {top.x, top.y}}, {"colour", Colour(material->Color())}});
        }
    }
    return out;
}

}  // namespace cubefill
