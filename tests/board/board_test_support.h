#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/block_item.h"
#include "board/fair_placement.h"
#include "board/map_manager.h"
#include "core/callback.h"
#include "core/game_events.h"
#include "engine/camera/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "support/game_fixture.h"

using namespace cubefill;

namespace board_test {

inline const char* const kTemplates[] = {
    "Assets_puzzle/Prefabs/Base/fang", "Assets_puzzle/Prefabs/Base/fang_QJ",
    "Assets_puzzle/Prefabs/Base/fang_DZ", "Assets_puzzle/Prefabs/Base/fang_YZ",
    "Assets_puzzle/Prefabs/Base/fang_XX"};

inline size_t Pooled(const char* key) {
    return ObjectManager::Instance()->PooledCount(CRC32::GetCRC32(key));
}

// A map of width x height whose cells listed in `cells` are coloured (all others empty), cut into one
// block per entry of `blocks` (indices into `cells`); colours cycle through `colours`.
inline MapData MakeMap(int width, int height, const std::vector<Point>& cells,
                       const std::vector<std::vector<int>>& blocks,
                       const std::vector<std::string>& colours = {"ZS_hong"}) {
    MapData map;
    map.Width = width;
    map.Height = height;
    map.OrginPoint =
        "(" + std::to_string(-(width / 2) * 1000) + ", 0, " + std::to_string(-(height / 2) * 1000) + ")";
    map.Offset = "(0, 0, 0)";
    map.MaterialName = colours;
    map.Table.assign(static_cast<size_t>(width * height), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        map.Table[static_cast<size_t>(cells[i].X() * height + cells[i].Y())] =
            static_cast<int>(i % colours.size()) + 1;
    std::vector<Block> cut;
    for (const auto& indices : blocks) {
        Block b;
        for (int i : indices) b.AddPoint(cells[static_cast<size_t>(i)]);
        cut.push_back(b);
    }
    map.AllblockData = {cut};
    map.Count = static_cast<int>(cells.size());
    return map;
}

// Counts the broadcasts of an argument-less event while alive.
class EventCount {
  public:
    explicit EventCount(const Event<>& event) : token_(event.Listen([this] { ++count; })) {}
    int count = 0;

  private:
    Subscription token_;
};

inline bool Contains(const std::vector<Point>& cells, const Point& p) {
    return std::find(cells.begin(), cells.end(), p) != cells.end();
}

// Whether a drop of the item shifted from its home would be placed (any cells of its colours from
// which the blocks left can fill the rest).
inline bool Accepted(const MapManager& board, const BlockItem* item, const Point& shift) {
    const std::vector<BlockItem*> open = FairPlacement::OpenBlocks(board);
    const auto self = std::find(open.begin(), open.end(), item);
    if (self == open.end()) return false;
    return PlacementSolver::Decide(FairPlacement::ProblemOf(board, open),
                                   static_cast<size_t>(self - open.begin()), shift)
               .verdict == PlacementSolver::Verdict::Accepted;
}

// A shift of the item's cells that lands every cube on a free cell of the fillable region but not
// on its own cells nor on other cells it would be placed on: the wrong drop.
inline std::optional<Point> WrongShift(const MapManager& board, const BlockItem* item) {
    for (int r = 1; r <= 6; ++r)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                bool ok = true;
                for (const Point& p : item->ThisBlock.value) {
                    const Point q(p.X() + dx, p.Y() + dy);
                    if (!Contains(board.quyuLst, q) || Contains(board.fangzhiLst, q)) {
                        ok = false;
                        break;
                    }
                }
                // Cells the block would also be placed on (fair placement) are no wrong drop.
                if (ok && Accepted(board, item, Point(dx, dy))) ok = false;
                if (ok) return Point(dx, dy);
            }
    return std::nullopt;
}

}  // namespace board_test

// The game booted on a level and started, its first wave dealt and settled in the tray.
class BoardFixture : public GameFixture {
  protected:
    // `firstOfRun` keeps the level the first one since launch (its start waits for the board panel);
    // otherwise the level is started at once, as every later level is.
    void StartLevel(int levelId, int width = 1080, int height = 1920, const PlayerData* player = nullptr) {
        PlayerData data = player ? *player : PlayerData{};
        data.levelId = levelId;
        Boot(data, width, height);
        Frames(121);
        ASSERT_NE(Game(), nullptr);
        // Until the loading screen is in the data, enter the level the way it would.
        if (!Game()->LevelLoaded()) Game()->LoadGame();
        ASSERT_TRUE(Game()->LevelLoaded());
        // The board panel starts level 1 by itself; other first levels wait for its start button.
        if (levelId == 1) RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 150);
        if (Board()->CurrentBlockItems.empty() && Game()->isFirstStart) {
            Frames(40);  // as the start button would, after the camera has settled on the level
            Game()->GameStart();
        }
        Frames(40);  // tray scale-in (0.5 s) and camera/tray moves (0.5 s) are over
    }

    // The world centre of map cell p at height h.
    Vector3 CellCentre(const Point& p, float h = 0.0f) const { return Board()->CellPosition(p, h); }

    BlockItem* WaveBlock(size_t i) const {
        auto& wave = Board()->CurrentBlockItems;
        return i < wave.size() ? wave[i] : nullptr;
    }

    static engine::Material* MaterialOf(engine::Node* node) {
        auto* r = node ? node->GetComponent<engine::MeshRenderer>() : nullptr;
        return r ? r->GetSharedMaterial(0) : nullptr;
    }

    static bool Contains(const std::vector<Point>& cells, const Point& p) {
        return board_test::Contains(cells, p);
    }
    bool Accepted(const BlockItem* item, const Point& shift) const {
        return board_test::Accepted(*Board(), item, shift);
    }
    std::optional<Point> WrongShift(const BlockItem* item) const {
        return board_test::WrongShift(*Board(), item);
    }

    // Drags the item so its first cube lands on map cell `cell`.
    bool DragFirstCubeTo(BlockItem* item, const Point& cell) { return DragBlockTo(item, CellCentre(cell)); }

    // Steers the item from the tray until its first cube rests over the centre of its home cell, at no
    // set pace, and lets go there; true when the cube got there.
    bool SteerHome(BlockItem* item) {
        return DragBlockTo(item, CellCentre(item->ThisBlock.value.front()), 0);
    }
};
