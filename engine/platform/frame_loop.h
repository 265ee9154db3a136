#pragma once

namespace engine {

class World;
class Window;

struct FrameLoopOptions {
    // Frames to run, then return; 0 runs until the user quits.
    int frames = 0;
    // Pace frames to the display (a still world sleeps, a running one waits out the refresh interval).
    // Off, frames run back to back, as they always do offscreen: for a run on a simulated clock, whose
    // game time does not follow real time.
    bool paceToDisplay = true;
    // Sleep while the world is still (no change on screen, nothing running, no input) until the next
    // event or the next wake the world was asked for.
    bool sleepWhenStill = true;
    // Frames a second when the swap does not wait for the display; 0 takes the display's refresh rate
    // (60 when it does not say).
    double refreshRate = 0.0;
    // The longest sleep of a still world: a later frame would see a delta beyond the clock's clamp
    // (Clock::SetMaxDelta, 0.25 s unless changed), and game time would fall behind real time.
    double longestSleep = 0.25;
};

// What the loop does between one frame and the next.
struct FrameWait {
    enum class Kind {
        None,          // the next frame at once
        Sleep,         // a timer: out the rest of the refresh interval
        WaitForEvent,  // until an event, or `seconds` at most
    };
    Kind kind = Kind::None;
    double seconds = 0.0;
};

// The wait after a frame that took frameSeconds. Unpaced loops never wait. A still world waits for an
// event up to secondsUntilWake (negative: none asked for) or options.longestSleep, whichever is sooner;
// a running one sleeps out the refresh interval (nothing when the frame already used it up, as a swap
// that waits for the display does). One that only animates, with no visible step due for
// secondsUntilChange (World::SecondsUntilVisibleChange; negative: not known), waits for an event up to
// that, the next wake or the longest sleep, counted from the frame's start, never less than the interval.
FrameWait NextFrameWait(const FrameLoopOptions& options, bool paced, double interval, bool still,
                        double secondsUntilWake, double frameSeconds, double secondsUntilChange = -1.0);

// How the frames of a run went.
struct FrameLoopStats {
    int frames = 0;       // world steps
    int stillFrames = 0;  // steps after which the world was still
    int sleeps = 0;       // waits for an event or a wake
};

// The window's frame loop: pump events, step the world (its render phase draws and shows the frame when
// something changed), then pace: a still world sleeps until an event or its next wake; a running one
// waits out the rest of the refresh interval unless the swap already waited for the display. Offscreen
// windows, and loops told not to pace, run their frames back to back. Returns once the user quits or after
// options.frames frames.
FrameLoopStats RunFrameLoop(World& world, Window& window, const FrameLoopOptions& options = {});

}  // namespace engine
