#include "web_page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/camera/camera.h"
#include "engine/core/saved_notice.h"
#include "engine/platform/browser_loop.h"
#include "engine/platform/window.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "game/game_manager.h"
#include "game/game_root.h"

namespace cubefill {
namespace {

engine::World* gWorld = nullptr;
engine::Window* gWindow = nullptr;

// The page keeps one sync of the save folder running at a time and runs one more after it when asked
// meanwhile, so a burst of saves costs at most two syncs.
// clang-format off (JavaScript)
EM_JS(void, AskPageToSyncSaves, (), {
    if (Module.cubefillSaved) Module.cubefillSaved();
});
// clang-format on

// clang-format off (JavaScript)
EM_JS(void, TellPageEnded, (int result), {
    if (Module.cubefillEnded) Module.cubefillEnded(result);
});
// clang-format on

// clang-format off (JavaScript)
EM_JS(void, TellPageFirstFrame, (), {
    Module.cubefillFirstFrameMs = performance.now();
    console.log("cubefill: first frame at " + Math.round(Module.cubefillFirstFrameMs) + " ms");
});
// clang-format on

engine::Camera* MainCamera(engine::World& world) {
    for (engine::Camera* camera : world.FindAll<engine::Camera>())
        if (camera->GetNode()->Name() == "Main Camera") return camera;
    return nullptr;
}

// A screen point as the page reads it: pixels of the canvas from its top-left corner.
nlohmann::json PagePoint(engine::World& world, engine::Camera& camera, const glm::vec3& at) {
    const glm::vec3 screen = camera.WorldToScreenPoint(at);
    return {{"x", screen.x}, {"y", static_cast<float>(world.GetScreen().height) - screen.y}};
}

// The smallest rectangle around points (page pixels), or null when there are none.
struct PageRect {
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    void Add(const nlohmann::json& p) {
        left = std::min(left, p["x"].get<float>());
        right = std::max(right, p["x"].get<float>());
        top = std::min(top, p["y"].get<float>());
        bottom = std::max(bottom, p["y"].get<float>());
    }
    nlohmann::json Json() const {
        if (left > right) return nullptr;
        return {{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}};
    }
};

}  // namespace

void WebPageCanvasSize(int* width, int* height) {
    int w = 0, h = 0;
    if (emscripten_get_canvas_element_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w >= 64 &&
        h >= 64) {
        *width = w;
        *height = h;
    }
}

void WebPageAttach(engine::World& world, engine::Window& window) {
    gWorld = &world;
    gWindow = &window;
    engine::SetSavedListener([] { AskPageToSyncSaves(); });
}

void WebPageFirstFrame() {
    TellPageFirstFrame();
}

void WebPageEnded(int result) {
    // Once: main also calls it for a game that stopped before its frame loop, which may have said it.
    static bool told = false;
    if (told) return;
    told = true;
    engine::SetSavedListener(nullptr);
    gWorld = nullptr;
    gWindow = nullptr;
    TellPageEnded(result);
}

}  // namespace cubefill

using namespace cubefill;

extern "C" {

// The page resized the canvas (its box, the device pixel ratio or the orientation changed): the window
// takes the new pixel size, and the world sees it as a resize on its next frame.
EMSCRIPTEN_KEEPALIVE void cubefill_resize(int width, int height) {
    if (!gWindow || !gWindow->Handle() || width < 1 || height < 1) return;
    SDL_SetWindowSize(gWindow->Handle(), width, height);
}

// The tab is being hidden or closed: the game saves as it does when sent to the background. The page
// syncs the save folder right after; a hidden tab gets no more frames, so this cannot wait for one.
EMSCRIPTEN_KEEPALIVE void cubefill_pause_and_save() {
    if (gWorld) gWorld->SendApplicationPause(true);
}

// What is on screen, for the page's tests: the level and the furthest one completed, the screen, the next
// block a player could drag and the one being dragged (where to press; which way and how far its home is),
// how many blocks are placed, and the rectangles around the board's cells and the tray's blocks. Points are
// canvas pixels from the top-left corner. JSON; the text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* cubefill_query() {
    static std::string text;
    nlohmann::json out = nlohmann::json::object();
    if (gWorld) {
        engine::World& world = *gWorld;
        out["screen"] = {{"width", world.GetScreen().width}, {"height", world.GetScreen().height}};
        out["frames"] = engine::BrowserLoopFrames();
        if (GameRoot* root = GameRoot::FindIn(world)) {
            out["level"] = root->GetPlayerData().levelId;
            out["completed"] = root->GetPlayerData().levelOnceCompleteId;  // the furthest level finished
        }
        GameManager* game = GameManager::FindIn(world);
        engine::Camera* camera = MainCamera(world);
        out["loaded"] = game && game->mMapManager && game->LevelLoaded() && camera;
        if (out["loaded"].get<bool>()) {
            int placed = 0, total = 0;
            PageRect board, tray;
            nlohmann::json next = nullptr;
            nlohmann::json held = nullptr;
            for (BlockItem* item : game->mMapManager->CurrentBlockItems) {
                if (!item || item->IsDestroyed()) continue;
                ++total;
                board.Add(PagePoint(world, *camera, item->targetPos));
                if (item->IsFixed()) {
                    ++placed;
                    continue;
                }
                engine::Node* node = item->GetNode();
                const glm::vec3 at = node->Position();
                const glm::vec3 home = item->targetPos;
                // Where to press (the first cube, as a player grabs it), and how far the block is from
                // home: on screen at its own height (a dragged block is lifted), and in board units.
                engine::Node* first = node->GetChild(0);
                const nlohmann::json press = PagePoint(world, *camera, first ? first->Position() : at);
                const nlohmann::json there = PagePoint(world, *camera, {home.x, at.y, home.z});
                const nlohmann::json here = PagePoint(world, *camera, at);
                const nlohmann::json block = {{"press", press},
                                              {"steer",
                                               {{"x", there["x"].get<float>() - here["x"].get<float>()},
                                                {"y", there["y"].get<float>() - here["y"].get<float>()}}},
                                              {"gap", glm::length(glm::vec2(at.x - home.x, at.z - home.z))}};
                if (!item->isClick) {
                    if (held.is_null()) held = block;  // picked up: being dragged
                    continue;
                }
                if (!node->ActiveInHierarchy() || !node->Parent() || node->Parent()->Name() != "GroupParent")
                    continue;
                tray.Add(press);
                // Still growing into the tray: a player waits for it.
                if (next.is_null() && node->LocalScale().x >= 0.99f) next = block;
            }
            out["blocks"] = total;
            out["placed"] = placed;
            out["next"] = next;
            out["held"] = held;
            out["board"] = board.Json();
            out["tray"] = tray.Json();
        }
    }
    text = out.dump();
    return text.c_str();
}

}  // extern "C"
