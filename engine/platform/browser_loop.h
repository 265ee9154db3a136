#pragma once

#include <functional>

namespace engine {

class World;
class Window;

// The web build's frame loop. A browser page must hand control back after every frame, so the browser
// calls the loop once per animation frame instead of the loop calling the world in a blocking loop.
// Each call pumps the window's events and steps the world; a still world (nothing new on screen,
// nothing running, no input) is not stepped again until an event arrives or its next wake is due.
//
// Never returns: the caller's stack stays as it is (its locals live on while the page runs). When the
// user quits (the window's PumpEvents says so), onEnd runs once, as the code after a desktop loop would,
// and the browser stops calling.
[[noreturn]] void RunBrowserFrameLoop(World& world, Window& window, std::function<void()> onEnd);

// How many animation frames the loop has seen, and in how many of them it stepped the world.
struct BrowserLoopCounts {
    int animationFrames = 0;
    int steps = 0;
};
BrowserLoopCounts BrowserLoopCounted();

}  // namespace engine
