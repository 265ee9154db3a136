#pragma once

#include <functional>

namespace engine {

class World;
class Window;

// The web build's frame loop. A browser page must hand control back after every frame, so the browser
// calls the loop once per animation frame instead of the loop calling the world in a blocking loop.
// Each call pumps the window's events and steps the world. After a still frame (nothing new on screen,
// nothing running, no input) the loop asks for no more animation frames until an event arrives or the
// world's next wake is due (a second at most), so a still page costs the browser next to nothing.
//
// Never returns: the caller's stack stays as it is (its locals live on while the page runs). When the
// user quits (the window's PumpEvents says so), onEnd runs once, as the code after a desktop loop would,
// and the browser stops calling.
[[noreturn]] void RunBrowserFrameLoop(World& world, Window& window, std::function<void()> onEnd);

// How many frames the loop has run (each pumps the events and steps the world).
int BrowserLoopFrames();

}  // namespace engine
