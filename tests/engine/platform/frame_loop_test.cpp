// How the window's frame loop waits between frames.
#include <gtest/gtest.h>

#include "engine/platform/frame_loop.h"

namespace engine {
namespace {

// A table of situations, with the kind of wait and its length that NextFrameWait must give for
// each. WaitForEvent can be cut short by input, Sleep just paces the next frame, and None starts
// it at once.
TEST(FrameLoopTest, WaitsBetweenFramesAsTheWorldAndTheDisplayAllow) {
    using Kind = FrameWait::Kind;
    FrameLoopOptions options;  // longest sleep 0.25 s
    FrameLoopOptions awake;
    awake.sleepWhenStill = false;
    const double interval = 1.0 / 60.0;
    struct Case {
        const char* what;
        const FrameLoopOptions* options;
        bool paced;
        bool still;
        // Negative means that nothing is due, whereas 0 is a timer due now and gives a wait of no
        // length.
        double untilWake;
        // How long the frame just finished took. It is subtracted from the interval when pacing:
        // at 0.004 s about 0.0127 s of a 60 Hz interval remain, and at 0.05 s nothing does.
        double frameSeconds;
        Kind kind;
        double seconds;
        // Has a default so that the rows without an animation can leave it out.
        double untilChange = -1.0;  // only animating: the next visible step
    } cases[] = {
        {"offscreen: back to back", &options, false, true, -1, 0.001, Kind::None, 0},
        {"still, nothing due: the longest sleep", &options, true, true, -1, 0.001, Kind::WaitForEvent, 0.25},
        {"still, a timer due sooner", &options, true, true, 0.1, 0.001, Kind::WaitForEvent, 0.1},
        {"still, a timer due later", &options, true, true, 3.0, 0.001, Kind::WaitForEvent, 0.25},
        {"still, a timer due now", &options, true, true, 0.0, 0.001, Kind::WaitForEvent, 0.0},
        {"running: the rest of the interval", &options, true, false, -1, 0.004, Kind::Sleep,
         interval - 0.004},
        {"running, the swap waited for the display", &options, true, false, -1, interval, Kind::None, 0},
        {"running, a slow frame", &options, true, false, -1, 0.05, Kind::None, 0},
        {"still but told not to sleep: paced", &awake, true, true, -1, 0.004, Kind::Sleep, interval - 0.004},
        {"animating, the next step in 0.1 s", &options, true, false, -1, 0.004, Kind::WaitForEvent, 0.096,
         0.1},
        {"animating, a wake before the step", &options, true, false, 0.05, 0.004, Kind::WaitForEvent, 0.046,
         0.1},
        {"animating, the step past the longest sleep", &options, true, false, -1, 0.004, Kind::WaitForEvent,
         0.246, 5.0},
        {"animating, the step within the interval", &options, true, false, -1, 0.004, Kind::Sleep,
         interval - 0.004, 0.01},
        {"animating, a wake within the interval", &options, true, false, 0.001, 0.004, Kind::Sleep,
         interval - 0.004, 0.1},
        {"animating, offscreen", &options, false, false, -1, 0.004, Kind::None, 0, 0.1},
        {"animating but told not to sleep", &awake, true, false, -1, 0.004, Kind::Sleep, interval - 0.004,
         0.1},
    };
    for (const Case& c : cases) {
        // When animating, the nearest of the next step, the wake and the longest sleep counts,
        // less the frame's time: a step in 0.1 s gives 0.096, a wake at 0.05 gives 0.046, and a
        // step in 5 s gives 0.25 - 0.004 = 0.246. If the nearest falls within the interval, as a
        // step in 0.01 s does, ordinary pacing applies. A still world's wait isn't reduced by the
        // frame's time.
        const FrameWait wait =
            NextFrameWait(*c.options, c.paced, interval, c.still, c.untilWake, c.frameSeconds, c.untilChange);
        EXPECT_EQ(wait.kind, c.kind) << c.what;
        EXPECT_NEAR(wait.seconds, c.seconds, 1e-9) << c.what;
    }
}

}  // namespace
}  // namespace engine
