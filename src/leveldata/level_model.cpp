/*
 * Turns a level number into the data a board is built from. Init copies the map out of the level
 * manager's cache, AnalyseMapData centres its cells on the board, and CountWaves splits the chosen
 * cutting and counts its waves. The wave count is broadcast last, so listeners hear of a level
 * only after every earlier step has succeeded.
 */
#include "leveldata/level_model.h"

#include <stdexcept>

#include "core/game_events.h"
#include "leveldata/level_manager.h"

namespace cubefill {

void LevelModel::Init(int id) {
    levelId = id;
    name = LevelManager::Instance()->GetLevelName(id);
    mapData = LevelManager::Instance()->GetMapData(id);
    AnalyseMapData(mapData);
    waveCount = CountWaves(mapData);
    events::SetDefultLevelPrg.Broadcast(levelId, waveCount);
}

void LevelModel::AnalyseMapData(const cubefill::MapData& data) {
    orginPoint = CommonTools::StringToVector3(data.OrginPoint);
    orginOffset = CommonTools::StringToVector3(data.Offset);
    const int w = data.Width, h = data.Height;
    if (w < 0 || h < 0) throw std::out_of_range("negative map size");
    // Also protects the division by h below: with a height of 0, any Table entry is already too
    // many.
    if (data.Table.size() > static_cast<size_t>(w) * static_cast<size_t>(h))
        throw std::invalid_argument("Table holds more than Width x Height cells");

    // Cells a short Table does not reach stay 0. With a height of 4, entry 6 lands in column 1,
    // row 2.
    mapArr.assign(static_cast<size_t>(w), std::vector<int>(static_cast<size_t>(h), 0));
    for (size_t i = 0; i < data.Table.size(); ++i)
        mapArr[i / static_cast<size_t>(h)][i % static_cast<size_t>(h)] = data.Table[i];

    bgPos = Vector3(orginPoint.x + orginOffset.x + static_cast<float>(w / 2), 1.0f,
                    orginPoint.z + orginOffset.z + static_cast<float>(h / 2) - 0.5f);

    realMapArr = Board{};
    // Integer halves: widths 4 and 5 both start at column 8, ending at 11 and 12.
    startX = CENTER - w / 2;
    startY = CENTER - h / 2;
    if (startX < 0 || startY < 0 || startX + w > BOARD || startY + h > BOARD)
        throw std::out_of_range("a " + std::to_string(w) + " x " + std::to_string(h) +
                                " map does not fit the 21 x 21 board");
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) realMapArr[x + startX][y + startY] = mapArr[x][y];
}

int LevelModel::CountWaves(const cubefill::MapData& data) {
    const int use = data.UseBlockIndex;
    if (use < 0 || use >= static_cast<int>(data.AllblockData.size()))
        throw std::out_of_range("UseBlockIndex " + std::to_string(use) + " is outside AllblockData");
    const std::vector<Block>& blocks = data.AllblockData[static_cast<size_t>(use)];

    bool hasLoose = false;
    for (const Block& b : blocks) hasLoose = hasLoose || !b.IsFixed;
    playable_.clear();
    fixed_.clear();
    // When no block is loose, all of them go to playable_ and fixed_ stays empty.
    for (const Block& b : blocks) (hasLoose && b.IsFixed ? fixed_ : playable_).push_back(b);

    int waves = 0;
    size_t covered = 0;
    if (use < static_cast<int>(data.WaveDatas.size())) {
        const auto& predefined = data.WaveDatas[static_cast<size_t>(use)];
        waves = static_cast<int>(predefined.size());
        for (const auto& wave : predefined) covered += wave.size();
    }
    // Comparing first keeps the unsigned subtraction from wrapping when the waves list more blocks
    // than are playable.
    if (playable_.size() > covered) {
        const int rest = static_cast<int>(playable_.size() - covered);
        // Shipped maps always deal at least one block a wave; 0 would divide by zero.
        if (data.DefaultWaveCount < 1)
            throw std::invalid_argument("DefaultWaveCount must be at least 1 for the blocks no wave lists");
        // Rounds up: 7 leftover blocks at 3 a wave add 2 + 1 = 3 waves.
        waves += rest / data.DefaultWaveCount + (rest % data.DefaultWaveCount != 0 ? 1 : 0);
    }
    return waves;
}

}  // namespace cubefill
