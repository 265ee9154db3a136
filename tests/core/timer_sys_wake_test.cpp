// The timer service tells a still world when its next task is due.
#include <gtest/gtest.h>

#include "core/timer_sys.h"
#include "engine/scene/world.h"

using namespace cubefill;

namespace {

// Drives a world on a simulated clock of 0.1 s a frame and checks, after each stretch of frames,
// which tasks have run and how long the world may sleep. A negative SecondsUntilWake means no wake
// is planned. The expected times depend on the exact number of frames stepped, so an added or
// dropped step shifts the later expectations.
TEST(TimerSysWakeTest, AStillWorldIsWokenWhenTheNextTimeTaskIsDue) {
    engine::World world;
    world.GetClock().UseSimulatedTime(0.1);
    TimerSys* timers = TimerSys::CreateIn(world);
    world.RunFrames(2);
    EXPECT_LT(world.SecondsUntilWake(), 0.0) << "no tasks, no wake";
    EXPECT_TRUE(world.IsStill());

    // The single task adds 1 and each repeat adds 10, so the sum tells who ran: 31 is three
    // repeats and one single.
    int fired = 0;
    const int once = timers->AddTimeTask([&](int) { ++fired; }, 1, TimerUnit::Second, 1);
    timers->AddTimeTask([&](int) { fired += 10; }, 400, TimerUnit::Millisecond, 3);
    world.Step();
    EXPECT_NEAR(world.SecondsUntilWake(), 0.3, 1e-6) << "the repeating task, 0.4 s after it was added";
    EXPECT_TRUE(world.IsStill()) << "a waiting timer needs no frames before it is due";

    world.RunFrames(3);  // the repeating task fires at 0.4 s; next 0.8 s, then 1.0 s for the other
    EXPECT_EQ(fired, 10);
    EXPECT_NEAR(world.SecondsUntilWake(), 0.4, 1e-6);
    world.RunFrames(4);  // 0.8 s fires; the single task is due at 1.0 s
    EXPECT_EQ(fired, 20);
    EXPECT_NEAR(world.SecondsUntilWake(), 0.2, 1e-6);
    world.RunFrames(2);
    EXPECT_EQ(fired, 21);
    EXPECT_FALSE(timers->Scheduler().IdInUse(once));
    EXPECT_NEAR(world.SecondsUntilWake(), 0.2, 1e-6) << "the third and last repeat at 1.2 s";
    world.RunFrames(2);
    EXPECT_EQ(fired, 31);
    world.Step();
    EXPECT_LT(world.SecondsUntilWake(), 0.0) << "all done";

    const int deleted = timers->AddTimeTask([&](int) { fired = -1; }, 2, TimerUnit::Second, 1);
    world.Step();
    // One 0.1 s step into a 2 s delay leaves about 1.9 s.
    EXPECT_GT(world.SecondsUntilWake(), 1.0);
    timers->DeleteTimeTask(deleted);
    world.Step();
    EXPECT_LT(world.SecondsUntilWake(), 0.0) << "a deleted task wakes nobody";

    timers->AddFrameTask([](int) {}, 5, 1);
    world.Step();
    EXPECT_FALSE(world.IsStill()) << "frame tasks count frames, so every frame is needed";
    // The task runs once, after 5 frames, so these frames outlast it and the world can be still
    // again.
    world.RunFrames(6);
    world.Step();
    EXPECT_TRUE(world.IsStill());
}

}  // namespace
