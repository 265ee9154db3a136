#pragma once

// The web build's side of the page (web/index.html): the functions the page calls into the game, and
// what the game tells the page. Only the web build compiles this.

namespace engine {
class World;
class Window;
}  // namespace engine

namespace cubefill {

// The folders the page prepares before main: the preloaded data package and the save folder it mounts
// over IndexedDB.
inline constexpr const char* kWebDataFolder = "/data";
inline constexpr const char* kWebSaveFolder = "/save";

// The canvas's size in pixels as the page set it (its box times the capped device pixel ratio).
void WebPageCanvasSize(int* width, int* height);
// From here on the page's calls reach this world and window, and every save asks the page to write the
// save folder out to IndexedDB.
void WebPageAttach(engine::World& world, engine::Window& window);
// The first frame is drawn: the page notes the time (Module.cubefillFirstFrameMs, from navigation).
void WebPageFirstFrame();
// The frame loop ended (the player quit, or the bot finished), or the game stopped before it (no
// window: no WebGL 2, say): the page syncs the saves and says so, and names what is missing. Once.
void WebPageEnded(int result);

}  // namespace cubefill
