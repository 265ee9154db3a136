#include "level_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "game/tray_fit.h"
#include "leveldata/shape_block_creator.h"
#include "resources/crc32.h"

using namespace cubefill;

namespace {

// A missing column and an empty cell both give the fallback. Otherwise the entire text must be a
// number: std::stoi stops at the first character it can't use, so "12x" yields 12 with used = 2,
// and the length check rejects it. Values too large for int get the same message.
int IntOr(const CsvRow& row, const std::string& column, int fallback) {
    auto it = row.find(column);
    if (it == row.end() || it->second.empty()) return fallback;
    try {
        size_t used = 0;
        int v = std::stoi(it->second, &used);
        if (used != it->second.size()) throw std::invalid_argument(it->second);
        return v;
    } catch (const std::exception&) {
        throw std::runtime_error("line " + row.at("#line") + ": column " + column + " is not a number: '" +
                                 it->second + "'");
    }
}

struct Centre {
    float x = 0, y = 0;
};

// Averages the cell positions: (0,0), (1,0) and (1,1) give about (0.67, 0.33). The block needs at
// least one cell, as dividing by a size of zero would give NaN and upset the sorts built on this.
Centre CentreOf(const Block& b) {
    Centre c;
    for (const Point& p : b.value) {
        c.x += static_cast<float>(p.X());
        c.y += static_cast<float>(p.Y());
    }
    c.x /= static_cast<float>(b.value.size());
    c.y /= static_cast<float>(b.value.size());
    return c;
}

float Distance(const Block& a, const Block& b) {
    Centre ca = CentreOf(a), cb = CentreOf(b);
    return std::hypot(ca.x - cb.x, ca.y - cb.y);
}

// Thousandths of a unit, as the map files store vectors: no decimal point ever appears.
std::string Thousandths(int x1000, int y1000, int z1000) {
    // Appended piece by piece: GCC 12 warns (falsely, -Wrestrict) about "(" + std::string at -O2.
    std::string text = "(";
    text += std::to_string(x1000);
    text += ", ";
    text += std::to_string(y1000);
    text += ", ";
    text += std::to_string(z1000);
    text += ")";
    return text;
}

// Lowest-then-leftmost block first: the picture fills from the bottom up.
bool BottomFirst(const Block& a, const Block& b) {
    Centre ca = CentreOf(a), cb = CentreOf(b);
    // Height decides and x only breaks ties, so a centre at (5, 0.5) comes before one at (0, 1).
    if (ca.y != cb.y) return ca.y < cb.y;
    return ca.x < cb.x;
}

// The blocks the board deals, lowest first.
std::vector<Block> Dealt(const std::vector<Block>& blocks, const CutSettings& settings) {
    std::vector<Block> left;
    for (const Block& b : blocks)
        if (settings.fixedBlocks == 0 || !b.IsFixed) left.push_back(b);
    std::stable_sort(left.begin(), left.end(), BottomFirst);
    return left;
}

// Waves as compact patches: the lowest block left and its nearest neighbours. The row's predefined
// sizes come first. With `fitted`, the rest follow DefaultWaveCount at a time until no block is left, and
// each wave is cut down until the tray holds it inside the check screens; empty when a block does not
// fit even alone.
std::vector<std::vector<Block>> LayOutWaves(const MapData& map, const std::vector<Block>& blocks,
                                            const CutSettings& settings, bool fitted) {
    std::vector<Block> left = Dealt(blocks, settings);
    std::vector<std::vector<Block>> waves;
    size_t next = 0;
    while (!left.empty() && (fitted || next < settings.waves.size())) {
        int size = next < settings.waves.size() ? settings.waves[next] : settings.defaultWaveCount;
        ++next;
        const Block seed = left.front();
        std::stable_sort(left.begin(), left.end(), [&](const Block& a, const Block& b) {
            return Distance(a, seed) < Distance(b, seed);
        });
        size = std::min(size, static_cast<int>(left.size()));
        if (fitted) {
            while (size > 0 && TrayOverflowOnCheckScreens(map, {left.begin(), left.begin() + size}) > 0.0f)
                --size;
            if (size == 0) return {};
        }
        waves.emplace_back(left.begin(), left.begin() + size);
        left.erase(left.begin(), left.begin() + size);
        std::sort(left.begin(), left.end(), BottomFirst);
    }
    return waves;
}

}  // namespace

CutSettings SettingsFromRow(const CsvRow& row) {
    CutSettings s;
    s.minBlock = IntOr(row, "MinBlock", s.minBlock);
    s.maxBlock = IntOr(row, "MaxBlock", s.maxBlock);
    s.defaultWaveCount = IntOr(row, "DefaultWaveCount", s.defaultWaveCount);
    s.fixedBlocks = IntOr(row, "FixedBlocks", 0);
    // 0 leaves the number of blocks free, except in the row with Id 0, where it becomes 3. A
    // non-zero value in that row is kept.
    s.exactBlocks = IntOr(row, "ExactBlocks", 0);
    // The first level's guide hand needs a first wave of exactly three blocks.
    if (IntOr(row, "Id", -1) == 0 && s.exactBlocks == 0) s.exactBlocks = 3;
    if (auto it = row.find("Waves"); it != row.end() && !it->second.empty()) {
        std::string list = it->second;
        size_t start = 0;
        // "3;4" gives the pieces "3" and "4". The test is <= so that the empty piece after a
        // trailing ';' is still read; it counts as 0 and is refused below.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            std::string piece =
                list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Wraps the piece in a row of its own so that IntOr checks it and reports the right
            // line.
            CsvRow one{{"Waves", piece}, {"#line", row.at("#line")}};
            int size = IntOr(one, "Waves", 0);
            if (size < 1) throw std::runtime_error("line " + row.at("#line") + ": wave sizes are at least 1");
            s.waves.push_back(size);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (s.minBlock < 1 || s.maxBlock < s.minBlock)
        throw std::runtime_error("line " + row.at("#line") + ": need 1 <= MinBlock <= MaxBlock");
    if (s.defaultWaveCount < 1)
        throw std::runtime_error("line " + row.at("#line") + ": DefaultWaveCount >= 1");
    return s;
}

MapData BuildLevelMap(const Picture& picture, const CutSettings& settings) {
    MapData map;
    const int w = picture.Width(), h = picture.Height();
    map.Width = w;
    map.Height = h;
    map.Table.assign(static_cast<size_t>(w * h), 0);
    int cells = 0;
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;  // the grid's top row is the far edge of the board
        for (int x = 0; x < w; ++x) {
            char c = picture.rows[static_cast<size_t>(row)][static_cast<size_t>(x)];
            if (c == '.') continue;
            const std::string& colour = picture.legend.at(c);
            auto found = std::find(map.MaterialName.begin(), map.MaterialName.end(), colour);
            if (found == map.MaterialName.end())
                found = map.MaterialName.insert(map.MaterialName.end(), colour);
            map.Table[static_cast<size_t>(x * h + y)] =
                static_cast<int>(found - map.MaterialName.begin()) + 1;
            ++cells;
        }
    }
    map.Count = cells;
    // Centre the picture on the world origin: cell x sits at origin.x + x.
    map.OrginPoint = Thousandths(-(w - 1) * 500, 0, -(h - 1) * 500);
    map.Offset = Thousandths(0, 0, 0);
    map.DefaultWaveCount = settings.defaultWaveCount;

    const uint32_t base = CRC32::GetCRC32(picture.key);
    for (uint32_t attempt = 0; attempt < 5000; ++attempt) {
        std::vector<Block> blocks =
            ShapeBlockCreator::GetBlock(map, settings.minBlock, settings.maxBlock, base + attempt);
        std::sort(blocks.begin(), blocks.end(), BottomFirst);
        const int total = static_cast<int>(blocks.size());
        const int playable = total - settings.fixedBlocks;
        int waved = 0;
        for (int size : settings.waves) waved += size;
        if (settings.exactBlocks > 0 && playable != settings.exactBlocks) continue;
        if (playable < std::max(1, waved) || (settings.fixedBlocks > 0 && playable < 2)) continue;
        if (settings.minBlock > 1 && std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) {
                return b.Count() < settings.minBlock;
            }))
            continue;  // a block below the minimum is a stray island; another seed may avoid it

        // The top blocks are the ones shown finished.
        if (settings.fixedBlocks > 0) {
            for (Block& b : blocks) b.IsFixed = false;
            for (int i = 0; i < settings.fixedBlocks; ++i)
                blocks[static_cast<size_t>(total - 1 - i)].IsFixed = true;
        }
        map.AllblockData = {blocks};
        map.UseBlockIndex = 0;
        map.WaveDatas.clear();
        if (!settings.waves.empty()) map.WaveDatas = {LayOutWaves(map, blocks, settings, false)};
        if (!CheckTrayFit(map).empty()) {
            // Random waves could run off the screen: list every wave, each cut down until it fits.
            std::vector<std::vector<Block>> waves = LayOutWaves(map, blocks, settings, true);
            if (waves.empty()) continue;  // some block is too big for the tray alone; try another cutting
            map.WaveDatas = {waves};
            if (!CheckTrayFit(map).empty()) continue;
        }
        return map;
    }
    throw std::runtime_error(picture.file + ": no cutting meets the settings (min " +
                             std::to_string(settings.minBlock) + ", max " +
                             std::to_string(settings.maxBlock) + ", exact " +
                             std::to_string(settings.exactBlocks) + ")");
}
