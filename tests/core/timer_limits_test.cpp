// Delays at the edges of what the scheduler can hold: they are clamped, never overflow, and fire when
// they say they will (the suite runs under UBSan, which fails on any overflow).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "core/timer_scheduler.h"

using namespace cubefill;

namespace {

// The scheduler reads the time through a lambda that captures the fixture, so assigning to now
// moves its clock at once. One counter is shared by the callbacks from Count(), so tests set it
// back to 0 between cases.
struct TimerLimitsTest : ::testing::Test {
    double now = 1'000'000.0;
    TimerScheduler timer{[this] { return now; }};
    int fired = 0;
    TimerScheduler::Callback Count() {
        return [this](int) { ++fired; };
    }
};

TEST_F(TimerLimitsTest, FrameDelaysNearTheIntegerLimitWaitAndDoNotFireAtOnce) {
    // The starts put the frame counter at zero, just below the 32-bit limit and far beyond it. A
    // due frame is start plus delay, so the last two only work if the sum is kept in 64 bits.
    for (int64_t start : {int64_t{0}, int64_t{INT_MAX} - 3, int64_t{INT_MAX} * 4}) {
        SCOPED_TRACE(start);
        fired = 0;
        timer.SetFrameForTesting(start);
        const int once = timer.AddFrameTask(Count(), INT_MAX, 1);
        const int repeating = timer.AddFrameTask(Count(), INT_MAX - 1, 0);
        for (int i = 0; i < 10; ++i) timer.Update();
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(timer.IdInUse(once));
        EXPECT_GE(timer.FrameCounter(), 0);

        // Right before and at the due frame of the one-shot task.
        timer.SetFrameForTesting(start + INT_MAX - 2);
        // With start 0 the counter was set to 2147483645. This update brings it to 2147483646,
        // where the repeating task is due, and the next one to 2147483647, where the one-shot is
        // due.
        timer.Update();
        EXPECT_EQ(fired, 1) << "the repeating task, due one frame earlier";
        timer.Update();
        EXPECT_EQ(fired, 2);
        EXPECT_FALSE(timer.IdInUse(once));
        // The repeating task would outlive this round. Deleting it and running one more update
        // clears it before the next start value is set.
        timer.DeleteFrameTask(repeating);
        timer.Update();
    }
}

TEST_F(TimerLimitsTest, NegativeFrameDelaysCountAsZero) {
    for (int delay : {-1, INT_MIN}) {
        SCOPED_TRACE(delay);
        fired = 0;
        timer.AddFrameTask(Count(), delay, 3);
        timer.Update();
        timer.Update();
        timer.Update();
        // The fourth update shows that the count of 3 is used up and nothing more fires.
        timer.Update();
        EXPECT_EQ(fired, 3) << "once per update, not three times at once";
    }
    fired = 0;
    const int tid = timer.AddFrameTask(Count(), 5, 1);
    // Replacing goes through the same clamp as adding: the task that waited 5 frames now fires at
    // the next update.
    EXPECT_TRUE(timer.ReplaceFrameTask(tid, Count(), INT_MIN, 1));
    timer.Update();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerLimitsTest, TimeDelaysAreClampedToTheLongestWait) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double delay;
        TimerUnit unit;
        bool firesAtOnce;
    };
    // The large delays would be infinite once converted to milliseconds, so they are cut to the
    // longest wait. NaN and the negative delays count as no wait at all.
    const std::vector<Case> cases = {
        {1e308, TimerUnit::Day, false},
        {inf, TimerUnit::Millisecond, false},
        {std::numeric_limits<double>::max(), TimerUnit::Hour, false},
        {std::nan(""), TimerUnit::Second, true},
        {-inf, TimerUnit::Minute, true},
        {-1e308, TimerUnit::Day, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        fired = 0;
        const double start = now;
        timer.AddTimeTask(Count(), c.delay, c.unit, 1);
        timer.Update();
        EXPECT_EQ(fired, c.firesAtOnce ? 1 : 0);
        if (c.firesAtOnce) continue;
        // One millisecond short of the longest wait the task must still be waiting, which together
        // with the next check pins the clamp exactly.
        now = start + TimerScheduler::kMaxDelayMs - 1;
        timer.Update();
        EXPECT_EQ(fired, 0);
        now = start + TimerScheduler::kMaxDelayMs;
        timer.Update();
        EXPECT_EQ(fired, 1) << "a hundred years later, exactly";
        // Puts the clock back so that the next case starts from the same time; the one-shot task
        // has already fired.
        now = start;
    }
}

}  // namespace
