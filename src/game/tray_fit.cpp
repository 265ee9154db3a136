/*
 * Measures whether waves of blocks fit on the screen by projecting their cube corners through a
 * temporary camera. TrayMargin does the geometry, TrayOverflow turns a negative margin into pixels
 * past the edge, and CheckTrayFit gathers the waves of a map and reports the first that overflows.
 * Nothing is drawn, and the caller's current world is put back after each measurement.
 */
#include "game/tray_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "ads/ad_overlay.h"
#include "board/tray_layout.h"
#include "camera/camera_adaptation.h"
#include "core/common_tools.h"
#include "engine/camera/camera.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "game/start_scene.h"
#include "leveldata/level_model.h"

namespace cubefill {

namespace {

// The offset moves the origin in x and z; its y is ignored. Origin (1, 0, 2) with offset (0.5, 3,
// -1) gives (1.5, 0, 1).
Vector3 MapOrigin(const MapData& map) {
    const Vector3 origin = CommonTools::StringToVector3(map.OrginPoint);
    const Vector3 offset = CommonTools::StringToVector3(map.Offset);
    return {origin.x + offset.x, origin.y, origin.z + offset.z};
}

std::string ScreenName(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// The blocks the board deals: the loose ones when some are shown finished, otherwise all of them.
std::vector<Block> DealtBlocks(const MapData& map) {
    // at() throws when the index is out of range, and a negative index becomes a huge size_t and
    // throws too.
    const auto& blocks = map.AllblockData.at(static_cast<size_t>(map.UseBlockIndex));
    const bool hasLoose =
        std::any_of(blocks.begin(), blocks.end(), [](const Block& b) { return !b.IsFixed; });
    std::vector<Block> dealt;
    for (const Block& b : blocks)
        if (!hasLoose || !b.IsFixed) dealt.push_back(b);
    return dealt;
}

using CellList = std::vector<std::pair<int, int>>;

// Serves as a block's identity when listed blocks are looked up: two blocks match when they hold
// the same cells in the same order.
CellList CellsOf(const Block& b) {
    CellList cells;
    for (const Point& p : b.value) cells.emplace_back(p.X(), p.Y());
    return cells;
}

}  // namespace

float BannerPixels(int width, int height) {
    // The canvas (1080 x 1920 reference) scales with the screen; portrait check screens scale evenly.
    const float scale = std::min(static_cast<float>(width) / 1080.0f, static_cast<float>(height) / 1920.0f);
    // On 540 x 960 both ratios are 0.5, so the strip is half of kBannerHeight; on 1080 x 1920 it
    // is the full height.
    return AdOverlay::kBannerHeight * scale;
}

const std::vector<std::pair<int, int>>& TrayCheckScreens() {
    static const std::vector<std::pair<int, int>> screens = {{540, 960}, {1080, 1920}};
    return screens;
}

float TrayMargin(const MapData& map, const std::vector<Block>& wave, int width, int height) {
    // No cubes means nothing can stick out; the huge margin becomes an overflow of 0.
    if (wave.empty()) return std::numeric_limits<float>::max();
    const auto place = CameraAdaptation::PlayPlacementFor(map.Width, map.Height, width, height);
    // A world of its own for the camera; the world the caller runs in stays the current one.
    engine::World* running = engine::World::Current();
    // Declared before the temporary world, so it is destroyed after it: the temporary world goes
    // first, then the caller's world becomes current again, on any way out of the function.
    struct KeepCurrent {
        engine::World* world;
        ~KeepCurrent() {
            if (world) world->MakeCurrent();
        }
    } keep{running};
    engine::World world;
    world.GetScreen().width = width;
    world.GetScreen().height = height;
    engine::Node* node = world.CreateNode("Main Camera");
    node->SetPosition(place.camera);
    node->SetEulerAngles({kCameraPitch, 0.0f, 0.0f});
    auto* camera = node->AddComponent<engine::Camera>();
    camera->fieldOfView = place.fieldOfView;

    const Vector3 origin = MapOrigin(map);
    std::vector<TrayItemShape> shapes;
    std::vector<float> lengths, lefts;
    for (const Block& b : wave) {
        shapes.push_back(ShapeOfBlock(b, origin));
        lengths.push_back(shapes.back().length);
        lefts.push_back(shapes.back().left);
    }
    // Row positions depend on the order of the wave, since lengths and lefts are passed in that
    // order and xs[i] belongs to shapes[i].
    const std::vector<float> xs = TrayRowPositions(lengths, lefts);
    float margin = std::numeric_limits<float>::max();
    const float s = place.trayScale;
    // The banner strip covers the bottom of the screen during play: a block under it cannot be picked.
    const float banner = BannerPixels(width, height);
    // The three low bits of `corner` choose the sign of the half-unit step in x, y and z: corner 5
    // is binary 101, giving +x, -y, +z.
    for (size_t i = 0; i < shapes.size(); ++i)
        for (const Vector3& cube : shapes[i].cubes)
            for (int corner = 0; corner < 8; ++corner) {
                // Every corner of the unit cube, in the tray's local space, then scaled and moved with it.
                const Vector3 local{xs[i] + cube.x + ((corner & 1) ? 0.5f : -0.5f),
                                    cube.y + ((corner & 2) ? 0.5f : -0.5f),
                                    cube.z + ((corner & 4) ? 0.5f : -0.5f)};
                const glm::vec3 p = camera->WorldToScreenPoint(place.tray + local * s);
                // Takes the nearest of the left, right, banner and top edges. On 540 x 960 with a
                // 100 px banner, a corner at (530, 200) has distances 530, 10, 100 and 760, so it
                // gives 10; at x = 552 the right edge gives -12.
                margin = std::min({margin, p.x, static_cast<float>(width) - p.x, p.y - banner,
                                   static_cast<float>(height) - p.y});
            }
    return margin;
}

// A margin of -12 gives 12, and any margin of zero or more gives 0.
float TrayOverflow(const MapData& map, const std::vector<Block>& wave, int width, int height) {
    return std::max(0.0f, -TrayMargin(map, wave, width, height));
}

float TrayOverflowOnCheckScreens(const MapData& map, const std::vector<Block>& wave) {
    float worst = 0.0f;
    for (const auto& [w, h] : TrayCheckScreens()) worst = std::max(worst, TrayOverflow(map, wave, w, h));
    return worst;
}

std::string CheckTrayFit(const MapData& map) {
    std::vector<std::vector<Block>> waves;
    std::set<CellList> listed;
    // An index beyond the listed data, or a negative one turned huge by the cast, means that there
    // are no listed waves.
    if (static_cast<size_t>(map.UseBlockIndex) < map.WaveDatas.size())
        for (const auto& wave : map.WaveDatas[static_cast<size_t>(map.UseBlockIndex)]) {
            waves.push_back(wave);
            for (const Block& b : wave) listed.insert(CellsOf(b));
        }
    // Marks the border inside `waves` that the message below relies on: lower indices are listed
    // waves, this index is the widest-blocks wave, and higher ones are single blocks.
    const size_t listedWaves = waves.size();
    std::vector<Block> rest;
    for (const Block& b : DealtBlocks(map))
        if (!listed.count(CellsOf(b))) rest.push_back(b);
    if (!rest.empty() && map.DefaultWaveCount > 0) {
        const Vector3 origin = MapOrigin(map);
        // Widest first; the stable sort keeps blocks of equal length in map order, so the same map
        // gives the same wave each time.
        std::stable_sort(rest.begin(), rest.end(), [&](const Block& a, const Block& b) {
            return ShapeOfBlock(a, origin).length > ShapeOfBlock(b, origin).length;
        });
        // Limits the wave to the blocks there are: with 2 left and a count of 3, it takes 2.
        const size_t take = std::min(rest.size(), static_cast<size_t>(map.DefaultWaveCount));
        waves.emplace_back(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(take));
        // A block deep in z reaches further down the screen than the widest ones; each must fit alone.
        for (const Block& b : rest) waves.push_back({b});
    }
    for (size_t i = 0; i < waves.size(); ++i)
        for (const auto& [w, h] : TrayCheckScreens()) {
            const float past = TrayOverflow(map, waves[i], w, h);
            // A corner exactly on the edge has overflow 0 and passes.
            if (past <= 0.0f) continue;
            const std::string which =
                i < listedWaves
                    ? "listed wave " + std::to_string(i + 1) + " of " + std::to_string(listedWaves)
                : i == listedWaves
                    ? "a random wave of the " + std::to_string(map.DefaultWaveCount) + " widest blocks left"
                    : "a block dealt alone";
            // Rounded up, so an overflow of 0.2 px reads as 1 px and not as 0.
            return which + " passes the screen edge by " + std::to_string(static_cast<int>(std::ceil(past))) +
                   " px at " + ScreenName(w, h);
        }
    return {};
}

}  // namespace cubefill
