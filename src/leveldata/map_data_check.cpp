// What a map must satisfy before the level model and the board index into it. Each rule here guards
// an out-of-range index, a division by zero or an unreadable value further down the line.
#include <cmath>
#include <string>
#include <vector>

#include "core/common_tools.h"
#include "leveldata/map_data.h"
#include "leveldata/text_excerpt.h"

namespace cubefill {

namespace {

[[noreturn]] void Fail(const std::string& message) {
    throw MapDataError("MapData." + message);
}

std::string At(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

void CheckVector(const std::string& text, const char* member) {
    Vector3 v;
    try {
        v = CommonTools::StringToVector3(text);
    } catch (const std::exception& e) {
        // The reason quotes the text; a short excerpt of it says as much.
        Fail(std::string(member) + " is not a vector of three numbers: " + Excerpt(text));
    }
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        Fail(std::string(member) + " has a coordinate that is not finite: " + Excerpt(text));
}

void CheckCells(const MapData& data) {
    const auto colours = static_cast<long long>(data.MaterialName.size());
    for (std::size_t i = 0; i < data.Table.size(); ++i) {
        int v = data.Table[i];
        if (v < 0) Fail(At("Table", i) + " is " + std::to_string(v) + "; cell values are 0 or more");
        if (v > colours)
            Fail(At("Table", i) + " is " + std::to_string(v) + " but MaterialName has " +
                 std::to_string(colours) + " colour(s)");
    }
}

// The chosen cutting is what the board builds: every cell of it gets a cube in the cell's colour and
// a key in the board's per-cell tables.
void CheckCutting(const MapData& data) {
    if (data.UseBlockIndex < 0 || static_cast<std::size_t>(data.UseBlockIndex) >= data.AllblockData.size())
        Fail("UseBlockIndex " + std::to_string(data.UseBlockIndex) + " names no cutting; AllblockData has " +
             std::to_string(data.AllblockData.size()));
    const auto& blocks = data.AllblockData[static_cast<std::size_t>(data.UseBlockIndex)];
    // Messages are built only on failure: this runs for every level load.
    auto block = [&](std::size_t b) {
        return "AllblockData[" + std::to_string(data.UseBlockIndex) + "][" + std::to_string(b) + "]";
    };
    std::vector<bool> taken(static_cast<std::size_t>(data.Width) * static_cast<std::size_t>(data.Height),
                            false);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].value.empty()) Fail(block(b) + " has no cells");
        for (const Point& p : blocks[b].value) {
            if (p.X() < 0 || p.X() >= data.Width || p.Y() < 0 || p.Y() >= data.Height)
                Fail(block(b) + " has the cell " + p.ToString() + " outside the " +
                     std::to_string(data.Width) + " x " + std::to_string(data.Height) + " map");
            if (data.CellValue(p.X(), p.Y()) == 0)
                Fail(block(b) + " has the cell " + p.ToString() + ", which is not a picture cell");
            const auto cell = static_cast<std::size_t>(p.X()) * static_cast<std::size_t>(data.Height) +
                              static_cast<std::size_t>(p.Y());
            if (taken[cell]) Fail(block(b) + " has the cell " + p.ToString() + ", which is already taken");
            taken[cell] = true;
        }
    }
}

// Listed waves are matched by their first cell; leftover blocks are dealt DefaultWaveCount at a time.
void CheckWaves(const MapData& data) {
    const auto& blocks = data.AllblockData[static_cast<std::size_t>(data.UseBlockIndex)];
    std::size_t covered = 0;
    if (static_cast<std::size_t>(data.UseBlockIndex) < data.WaveDatas.size()) {
        const auto& waves = data.WaveDatas[static_cast<std::size_t>(data.UseBlockIndex)];
        for (std::size_t w = 0; w < waves.size(); ++w) {
            for (std::size_t b = 0; b < waves[w].size(); ++b) {
                if (waves[w][b].value.empty())
                    Fail("WaveDatas[" + std::to_string(data.UseBlockIndex) + "][" + std::to_string(w) + "][" +
                         std::to_string(b) + "] has no cells");
            }
            covered += waves[w].size();
        }
    }
    std::size_t loose = 0;
    for (const Block& b : blocks) loose += b.IsFixed ? 0 : 1;
    const std::size_t playable = loose > 0 ? loose : blocks.size();
    if (playable > covered && data.DefaultWaveCount < 1)
        Fail("DefaultWaveCount is " + std::to_string(data.DefaultWaveCount) + " but " +
             std::to_string(playable - covered) + " block(s) are left for the default waves");
}

}  // namespace

int MapData::CellValue(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    const std::size_t index =
        static_cast<std::size_t>(x) * static_cast<std::size_t>(Height) + static_cast<std::size_t>(y);
    return index < Table.size() ? Table[index] : 0;
}

void MapData::CheckGeometry() const {
    if (Width < 0 || Height < 0)
        Fail("Width and Height must not be negative, got " + std::to_string(Width) + " x " +
             std::to_string(Height));
    if (Width > BOARDSIZE || Height > BOARDSIZE)
        Fail("Width x Height " + std::to_string(Width) + " x " + std::to_string(Height) +
             " does not fit the " + std::to_string(BOARDSIZE) + " x " + std::to_string(BOARDSIZE) + " board");
    const auto cells = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
    if (Table.size() > cells)
        Fail("Table has " + std::to_string(Table.size()) +
             " values, more than Width x Height = " + std::to_string(cells));
}

void MapData::Check() const {
    CheckGeometry();
    CheckVector(OrginPoint, "OrginPoint");
    CheckVector(Offset, "Offset");
    CheckCells(*this);
    CheckCutting(*this);
    CheckWaves(*this);
}

}  // namespace cubefill
