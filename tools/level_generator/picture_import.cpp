/*
 * Reduces a PNG to a small grid of palette colours and writes such a grid out as text.
 * ImportPicture runs the steps in a fixed order: decode, separate the foreground, crop, average
 * into cells, clean up, check the limits, build the picture. One grid is altered in place from
 * step to step, and the limits come after the cleaning, so a picture is judged by what is left of
 * it. A refusal comes back as a reason in the result, and PictureText is a separate last step for
 * the caller.
 */
#include "picture_import.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "colour_difference.h"

namespace {

// A view that does not own its pixels: the buffer behind px must outlive it. At does no range
// check.
struct Image {
    int w = 0, h = 0;
    const uint8_t* px = nullptr;  // RGBA, top row first
    const uint8_t* At(int x, int y) const { return px + (static_cast<size_t>(y) * w + x) * 4; }
};

// Undoes the sRGB curve so that colours can be averaged as amounts of light. An even mix of 0 and
// 255 is 0.5 here, which ToSrgb turns into about 188, where averaging the raw bytes would give a
// darker 128.
double ToLinear(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// The result is on the 0 to 255 scale but not rounded; the clamp absorbs small rounding errors in
// the averages.
double ToSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return 255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

// Which pixels belong to the picture: opaque ones when the image has transparency, otherwise the ones
// that differ from a background colour shared by all four corners, otherwise every pixel.
std::vector<uint8_t> Foreground(const Image& img) {
    std::vector<uint8_t> fg(static_cast<size_t>(img.w) * img.h, 1);
    bool transparent = false;
    // One pixel with alpha below 128 is enough to choose the transparency rule, and background
    // colour is then ignored: a white backdrop with a single clear pixel stays part of the
    // picture.
    for (size_t i = 0; i < fg.size() && !transparent; ++i) transparent = img.px[i * 4 + 3] < 128;
    if (transparent) {
        for (size_t i = 0; i < fg.size(); ++i) fg[i] = img.px[i * 4 + 3] >= 128;
        return fg;
    }
    const uint8_t* corners[4] = {img.At(0, 0), img.At(img.w - 1, 0), img.At(0, img.h - 1),
                                 img.At(img.w - 1, img.h - 1)};
    // The top left corner is the reference. If another corner differs from it by more than 5, the
    // mask is returned as it was filled, all ones.
    const Lab bg = LabFromSrgb(corners[0][0], corners[0][1], corners[0][2]);
    for (const uint8_t* c : corners)
        if (DeltaE2000(bg, LabFromSrgb(c[0], c[1], c[2])) > 5.0) return fg;  // no plain background
    // A picture that is one plain colour throughout has no background to take away.
    bool varied = false;
    // Each pixel is judged by colour alone, wherever it lies, so an area inside the figure that
    // matches the background also becomes empty. The limit of 8 is wider than the 5 for corners,
    // which lets slightly uneven backgrounds go too.
    for (size_t i = 0; i < fg.size(); ++i) {
        const uint8_t* p = img.px + i * 4;
        fg[i] = DeltaE2000(bg, LabFromSrgb(p[0], p[1], p[2])) > 8.0;
        varied = varied || fg[i];
    }
    if (!varied) std::fill(fg.begin(), fg.end(), 1);
    return fg;
}

// A default Cell is empty. The colour may be used as an index only while `on` is true, since it is
// -1 otherwise.
struct Cell {
    bool on = false;
    int colour = -1;  // palette index
};

using Grid = std::vector<std::vector<Cell>>;  // [row][column], row 0 at the top

// Counts the filled cells among the four that share an edge, fewer at the border. Their colours
// are appended with repeats, and the vector is not cleared first. The grid needs at least one row.
int Neighbours(const Grid& g, int r, int c, std::vector<int>* colours) {
    static const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const int rr = r + dr[k], cc = c + dc[k];
        if (rr < 0 || cc < 0 || rr >= static_cast<int>(g.size()) || cc >= static_cast<int>(g[0].size()))
            continue;
        if (!g[rr][cc].on) continue;
        ++n;
        if (colours) colours->push_back(g[rr][cc].colour);
    }
    return n;
}

// Specks: edge-connected groups of fewer than three cells are dropped.
void DropSpecks(Grid& g) {
    const int H = static_cast<int>(g.size()), W = static_cast<int>(g[0].size());
    std::vector<std::vector<int>> seen(H, std::vector<int>(W, 0));
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (!g[r][c].on || seen[r][c]) continue;
            std::vector<std::pair<int, int>> group{{r, c}}, todo{{r, c}};
            // Cells are marked when they are queued, not when they are taken out. Otherwise a cell
            // reachable by two ways would enter the group twice, and a speck could pass for three
            // cells.
            seen[r][c] = 1;
            while (!todo.empty()) {
                auto [y, x] = todo.back();
                todo.pop_back();
                const std::pair<int, int> next[4] = {{y - 1, x}, {y + 1, x}, {y, x - 1}, {y, x + 1}};
                for (auto [ny, nx] : next)
                    if (ny >= 0 && nx >= 0 && ny < H && nx < W && g[ny][nx].on && !seen[ny][nx]) {
                        seen[ny][nx] = 1;
                        group.emplace_back(ny, nx);
                        todo.emplace_back(ny, nx);
                    }
            }
            // Colour plays no part: three joined cells of three colours stay, while two cells that
            // touch only at a corner are two groups of one and both go.
            if (group.size() < 3)
                for (auto [y, x] : group) g[y][x] = Cell{};
        }
}

// Source pictures may be larger than the game's own images (a long strip, a big drawing): up to
// 16384 pixels a side and 64 million pixels, checked from the header before anything is allocated.
bool DecodeSource(const std::string& bytes, std::vector<uint8_t>* rgba, int* w, int* h, std::string* error) {
    // stb_image also reads other formats, so the signature is what limits the input to PNG.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        *error = "not a PNG image";
        return false;
    }
    // stb_image takes the length as an int, so the size must fit before the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        *error = "file too large";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int channels = 0;
    if (!stbi_info_from_memory(data, length, w, h, &channels)) {
        *error = std::string("bad PNG: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    // Both limits are needed: 16384 x 16384 passes the side test but has four times the pixels
    // allowed, while 16384 x 4096 is exactly at the limit. At four bytes a pixel that is 256 MiB.
    if (*w <= 0 || *h <= 0 || *w > 16384 || *h > 16384 ||
        static_cast<long long>(*w) * *h > 64LL * 1024 * 1024) {
        *error = "a picture of " + std::to_string(*w) + " x " + std::to_string(*h) + " is too large";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, so pixels are four bytes apart and a
    // picture without alpha gets 255. `channels` still reports the file's own count.
    stbi_uc* decoded = stbi_load_from_memory(data, length, w, h, &channels, 4);
    if (!decoded) {
        *error = std::string("bad PNG: ") + (stbi_failure_reason() ? stbi_failure_reason() : "undecodable");
        return false;
    }
    rgba->assign(decoded, decoded + static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4);
    stbi_image_free(decoded);
    return true;
}

}  // namespace

// Whole-number division: below 36 cells gives 2, 60 cells give 5, and 96 or more give 8.
int MaxColoursFor(int cells) {
    return std::clamp(cells / 12, 2, 8);
}

// "Big  Red-Fox!" becomes "big_red_fox". A separator is added only after a letter or digit, and a
// trailing one is removed. Bytes outside ASCII count as separators, so a name without ASCII
// letters or digits gives an empty key.
std::string KeyFromName(const std::string& name) {
    std::string key;
    for (char ch : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) && c < 128)
            key += static_cast<char>(std::tolower(c));
        else if (!key.empty() && key.back() != '_')
            key += '_';
    }
    while (!key.empty() && key.back() == '_') key.pop_back();
    return key;
}

std::string PictureText(const Picture& p) {
    std::string text = "name: " + p.name + "\nkey: " + p.key + "\nlegend:";
    // The legend in order of first appearance, reading rows top to bottom.
    std::vector<char> order;
    for (const std::string& row : p.rows)
        for (char c : row)
            if (c != '.' && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    // at() throws if the grid uses a character the legend lacks. Pictures from ImportPicture have
    // an entry for each letter they use.
    for (char c : order) text += std::string(" ") + c + "=" + p.legend.at(c);
    text += "\ngrid:\n";
    for (const std::string& row : p.rows) text += row + "\n";
    return text;
}

ImportResult ImportPicture(const std::string& pngBytes, const std::vector<PaletteEntry>& palette,
                           const ImportOptions& options) {
    ImportResult result;
    // Returns a copy of the result as filled so far, so a later refusal still carries the source
    // and crop sizes.
    auto refuse = [&](std::string why) {
        result.ok = false;
        result.reason = std::move(why);
        return result;
    };
    if (palette.empty()) return refuse("the palette has no colours");
    const int size = std::clamp(options.size, 1, 21);
    std::string error;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!DecodeSource(pngBytes, &pixels, &width, &height, &error))
        return refuse("the file is not a picture that can be read (" + error + ")");
    Image img{width, height, pixels.data()};
    result.sourceWidth = img.w;
    result.sourceHeight = img.h;

    // Crop to the foreground's bounding box.
    const std::vector<uint8_t> fg = Foreground(img);
    // The box starts inside out, so the first foreground pixel sets all four sides, and x1 stays
    // -1 if there is none.
    int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (fg[static_cast<size_t>(y) * img.w + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Only the transparency rule can leave the mask empty, because Foreground turns a plain
    // one-colour picture back into all ones.
    if (x1 < 0) return refuse("the picture is empty: every pixel is transparent");
    const int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
    result.cropWidth = cw;
    result.cropHeight = ch;

    // Cells: the longer side gets `size` cells (or fewer when the picture is smaller), the other keeps the
    // aspect.
    const double scale = std::min(1.0, static_cast<double>(size) / std::max(cw, ch));
    // A 300 x 100 crop at size 21 has scale 0.07 and gives 21 x 7 cells. A 10 x 5 crop is not
    // enlarged and stays 10 x 5. The lower clamp serves thin strips: 1000 x 10 would otherwise
    // round to a height of 0.
    const int tw = std::clamp(static_cast<int>(std::lround(cw * scale)), 1, size);
    const int th = std::clamp(static_cast<int>(std::lround(ch * scale)), 1, size);

    // Area averaging: each cell takes the pixels under it, weighted by how much of each it covers, with
    // the colour averaged in linear light over the foreground pixels only.
    std::vector<Lab> palLab;
    for (const PaletteEntry& e : palette) palLab.push_back(LabFromSrgb(e.r, e.g, e.b));
    Grid grid(th, std::vector<Cell>(tw));
    // Source pixels per cell, often fractional. The two can differ slightly because width and
    // height were rounded separately.
    const double sx = static_cast<double>(cw) / tw, sy = static_cast<double>(ch) / th;
    for (int r = 0; r < th; ++r)
        for (int c = 0; c < tw; ++c) {
            const double ax = c * sx, bx = (c + 1) * sx, ay = r * sy, by = (r + 1) * sy;
            double cover = 0, lr = 0, lg = 0, lb = 0;
            // With 2.5 pixels to a cell, the first cell takes pixels 0 and 1 whole and half of
            // pixel 2; the second takes the other half. Coordinates count from the crop's corner,
            // so x0 and y0 are added when reading the source.
            for (int y = static_cast<int>(ay); y < static_cast<int>(std::ceil(by)); ++y) {
                const double wy = std::min(by, y + 1.0) - std::max(ay, static_cast<double>(y));
                if (wy <= 0) continue;
                for (int x = static_cast<int>(ax); x < static_cast<int>(std::ceil(bx)); ++x) {
                    const double wx = std::min(bx, x + 1.0) - std::max(ax, static_cast<double>(x));
                    if (wx <= 0 || !fg[static_cast<size_t>(y + y0) * img.w + (x + x0)]) continue;
                    const uint8_t* p = img.At(x + x0, y + y0);
                    const double w = wx * wy;
                    cover += w;
                    lr += w * ToLinear(p[0]);
                    lg += w * ToLinear(p[1]);
                    lb += w * ToLinear(p[2]);
                }
            }
            // A cell is filled only when foreground covers at least half its area: 8 of 16 pixels
            // at 4 x 4. This also keeps the divisions by cover from dividing by zero.
            if (cover < 0.5 * sx * sy) continue;
            // Dividing by the covered area, not the cell's whole area, keeps the outline from
            // being darkened by background that was left out.
            const Lab lab = LabFromSrgb(ToSrgb(lr / cover), ToSrgb(lg / cover), ToSrgb(lb / cover));
            int best = 0;
            double bestD = 1e9;
            for (size_t i = 0; i < palLab.size(); ++i) {
                const double d = DeltaE2000(lab, palLab[i]);
                // The strict comparison gives a tie to the earlier palette entry.
                if (d < bestD) {
                    bestD = d;
                    best = static_cast<int>(i);
                }
            }
            grid[r][c] = Cell{true, best};
        }

    // Lone noise: a cell whose neighbours all share one other colour takes it; specks go.
    for (int r = 0; r < th; ++r)
        for (int c = 0; c < tw; ++c) {
            // A single red cell inside blue turns blue, but two red cells side by side each have a
            // red neighbour and stay. Changes are made in place, so later cells see the new
            // colours of earlier ones.
            if (!grid[r][c].on) continue;
            std::vector<int> around;
            // One neighbour is too little evidence: the differently coloured tip of a line would
            // be lost.
            if (Neighbours(grid, r, c, &around) < 2) continue;
            if (std::all_of(around.begin(), around.end(), [&](int v) { return v == around[0]; }) &&
                around[0] != grid[r][c].colour)
                grid[r][c].colour = around[0];
        }
    // Comes before the census, so dropped cells count neither towards the total nor towards a
    // colour's share.
    DropSpecks(grid);

    // Colours too rare to be seen at this size (one cell in forty or fewer, at least one cell) join the
    // nearest colour the picture keeps.
    auto census = [&] {
        std::map<int, int> n;
        for (const auto& row : grid)
            for (const Cell& cell : row)
                if (cell.on) ++n[cell.colour];
        return n;
    };
    std::map<int, int> counts = census();
    int cells = 0;
    for (const auto& [colour, n] : counts) cells += n;
    // With 200 cells, colours of 5 cells or fewer are merged; below 80 cells, only colours of a
    // single cell are.
    const int rare = std::max(1, cells / 40);
    std::set<int> kept;
    for (const auto& [colour, n] : counts)
        if (n > rare) kept.insert(colour);
    // If every colour is rare there is nothing to merge into, and the grid stays as it is.
    if (!kept.empty())
        for (auto& row : grid)
            for (Cell& cell : row) {
                if (!cell.on || kept.count(cell.colour)) continue;
                int best = *kept.begin();
                double bestD = 1e9;
                for (int k : kept) {
                    // Compares the palette colours themselves, as the averaged source colour was
                    // not stored.
                    const double d = DeltaE2000(palLab[cell.colour], palLab[k]);
                    if (d < bestD) {
                        bestD = d;
                        best = k;
                    }
                }
                cell.colour = best;
            }
    // Merging changes how many colours there are but not how many cells, so only the counts are
    // taken again.
    counts = census();

    // Must precede the one-colour check, which reads counts.begin(): an empty grid is refused
    // here, so that map has an entry by then.
    if (cells < kMinImportCells)
        return refuse("only " + std::to_string(cells) + " cells at " + std::to_string(tw) + " x " +
                      std::to_string(th) + "; a level needs at least " + std::to_string(kMinImportCells));
    if (counts.size() < 2)
        return refuse("one colour only (" + palette[counts.begin()->first].name +
                      "): a picture needs at least two to be recognised");
    const int most = MaxColoursFor(cells);
    if (static_cast<int>(counts.size()) > most)
        return refuse(std::to_string(counts.size()) + " colours at " + std::to_string(tw) + " x " +
                      std::to_string(th) + " (" + std::to_string(cells) +
                      " cells): the palette can tell at most " + std::to_string(most) +
                      " apart at this size");

    // Trim empty rows and columns the noise removal left at the edges.
    int top = 0, bottom = th - 1, leftCol = tw - 1, rightCol = 0;
    // Only the outer edges are trimmed; empty rows inside the picture remain. The minimum cell
    // count guarantees a filled cell, so both loops stop at one.
    while (top < th && std::none_of(grid[top].begin(), grid[top].end(), [](const Cell& c) { return c.on; }))
        ++top;
    while (bottom > top &&
           std::none_of(grid[bottom].begin(), grid[bottom].end(), [](const Cell& c) { return c.on; }))
        --bottom;
    for (int r = top; r <= bottom; ++r)
        for (int c = 0; c < tw; ++c)
            if (grid[r][c].on) {
                leftCol = std::min(leftCol, c);
                rightCol = std::max(rightCol, c);
            }

    Picture& p = result.picture;
    p.name = options.name;
    // A key given by the caller is used unchanged, without the clean-up KeyFromName does.
    p.key = options.key.empty() ? KeyFromName(options.name) : options.key;
    p.file = p.key + ".png";
    const std::string chars = "abcdefghijklmnopqrstuvwxyz";
    std::map<int, char> legendOf;
    for (int r = top; r <= bottom; ++r) {
        std::string row;
        for (int c = leftCol; c <= rightCol; ++c) {
            const Cell& cell = grid[r][c];
            if (!cell.on) {
                row += '.';
                continue;
            }
            auto it = legendOf.find(cell.colour);
            if (it == legendOf.end()) {
                // Letters go to colours in order of first appearance, the same order PictureText
                // lists them in. The colour limit of at most 8 keeps the index within the
                // alphabet.
                const char ch = chars[legendOf.size()];
                it = legendOf.emplace(cell.colour, ch).first;
                p.legend[ch] = palette[static_cast<size_t>(cell.colour)].name;
            }
            row += it->second;
        }
        p.rows.push_back(row);
    }
    // Reached only when no key was given and the name has no ASCII letter or digit.
    if (p.key.empty()) return refuse("the name '" + options.name + "' gives no usable key");
    result.ok = true;
    return result;
}
