/*
 * Tests the scheduler on a clock moved by hand, then the TimerSys component on a world's simulated
 * clock. Time tasks come due by the clock in milliseconds, frame tasks by the number of updates,
 * and both draw ids from one counter. An Update runs the time tasks first and the frame tasks
 * second, which decides the firing order and when a task added by a callback gets its turn.
 * Nothing fires outside Update, so each test adds tasks, moves the clock, updates, and then looks
 * at the recorded names.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/timer_scheduler.h"
#include "core/timer_sys.h"
#include "engine/core/log.h"

using namespace cubefill;

namespace {

// A scheduler on a clock the test moves by hand; one Update() stands for one frame.
struct SchedulerTest : ::testing::Test {
    // Milliseconds. It is declared before the scheduler, whose clock reads it through this,
    // because members are initialised in declaration order.
    double now = 1'000'000.0;
    TimerScheduler timer{[this] { return now; }};
    std::vector<std::string> fired;
    // The callback keeps its own copy of the name but points back to the fixture, and it ignores
    // the int it is passed.
    TimerScheduler::Callback Mark(std::string name) {
        return [this, name](int) { fired.push_back(name); };
    }
};

}  // namespace

TEST_F(SchedulerTest, IdsStartAtOneAndAreSharedByBothKinds) {
    EXPECT_EQ(timer.AddTimeTask(nullptr, 1, TimerUnit::Second, 1), 1);
    EXPECT_EQ(timer.AddFrameTask(nullptr, 1, 1), 2);
    EXPECT_EQ(timer.AddTimeTask(nullptr, 1, TimerUnit::Second, 1), 3);
}

TEST_F(SchedulerTest, ZeroDelayFiresAtTheNextUpdateNotDuringAdd) {
    timer.AddTimeTask(Mark("t"), 0, TimerUnit::Second, 1);
    EXPECT_TRUE(fired.empty());
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"t"}));
    timer.Update();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerTest, TimeUnitsConvertToMilliseconds) {
    struct Case {
        TimerUnit unit;
        double delayMs;
    } cases[] = {{TimerUnit::Millisecond, 2},
                 {TimerUnit::Second, 2000},
                 {TimerUnit::Minute, 120000},
                 {TimerUnit::Hour, 7200000},
                 {TimerUnit::Day, 172800000}};
    for (const auto& c : cases) {
        fired.clear();
        timer.AddTimeTask(Mark("x"), 2, c.unit, 1);
        // Stops half a millisecond short, then lands exactly on the due time, which already counts
        // as due: 2 seconds is silent at 1999.5 and fires at 2000. The clock is not reset between
        // cases, as delays count from the moment of adding.
        now += c.delayMs - 0.5;
        timer.Update();
        EXPECT_TRUE(fired.empty()) << static_cast<int>(c.unit);
        now += 0.5;
        timer.Update();
        EXPECT_EQ(fired.size(), 1u) << static_cast<int>(c.unit);
    }
}

TEST_F(SchedulerTest, UnknownTimeUnitIsLoggedAndTakenAsMilliseconds) {
    std::vector<std::string> lines;
    timer.SetLog([&](const std::string& l) { lines.push_back(l); });
    timer.AddTimeTask(Mark("a"), 5, static_cast<TimerUnit>(9), 1);
    int id = timer.AddTimeTask(Mark("b"), 1, TimerUnit::Hour, 1);
    EXPECT_TRUE(timer.ReplaceTimeTask(id, Mark("b"), 5, static_cast<TimerUnit>(-1), 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"Add Task TimeUnit Type Error...",
                                               "Replace Task TimeUnit Type Error..."}));
    // Both tasks now wait 5 ms, the one-hour delay having been replaced, so a single step makes
    // both due.
    now += 5;
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SchedulerTest, FrameTaskDelays) {
    struct Case {
        int delay;
        int firesAtUpdate;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {60, 60}};
    for (const auto& c : cases) {
        // A fresh scheduler per case keeps the update count starting from nothing. The callback
        // reads the loop counter by reference, so it stores the number of the update it ran in;
        // delays 0 and 1 both mean the first.
        TimerScheduler t{[this] { return now; }};
        int firedAt = 0;
        int update = 0;
        t.AddFrameTask([&](int) { firedAt = update; }, c.delay, 1);
        for (update = 1; update <= 70 && firedAt == 0; ++update) t.Update();
        EXPECT_EQ(firedAt, c.firesAtUpdate) << "delay " << c.delay;
    }
}

TEST_F(SchedulerTest, FrameTaskAddedByATimeTaskIsExaminedInTheSameUpdate) {
    timer.AddTimeTask(
        [&](int) {
            // The frame pass comes after the time pass and takes these in at once. The current
            // update counts as the first, so the delay of 2 is over at the next one.
            timer.AddFrameTask(Mark("frame0"), 0, 1);
            timer.AddFrameTask(Mark("frame2"), 2, 1);
        },
        0, TimerUnit::Second, 1);
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"frame0"}));
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"frame0", "frame2"})) << "one update earlier than usual";
}

TEST_F(SchedulerTest, TasksAddedInsideCallbacksWaitForTheNextUpdate) {
    timer.AddTimeTask([&](int) { timer.AddTimeTask(Mark("inner"), 0, TimerUnit::Second, 1); }, 0,
                      TimerUnit::Second, 1);
    // Here each callback adds a task of its own kind, whose pass is already running, so the new
    // task is not looked at until the next update.
    timer.AddFrameTask([&](int) { timer.AddFrameTask(Mark("innerFrame"), 0, 1); }, 0, 1);
    timer.Update();
    EXPECT_TRUE(fired.empty());
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"inner", "innerFrame"}));
}

TEST_F(SchedulerTest, CountsRepeatOnThePeriodGridAndFreeTheirIds) {
    int id = timer.AddTimeTask(Mark("r"), 1, TimerUnit::Second, 3);
    std::vector<double> dueTimes;
    // Fire late: the next due time still follows the previous due time, not the firing.
    now += 1500;
    timer.Update();
    // Due times are 1000, 2000 and 3000 after the add. The first firing came at 1500, so 1999 is
    // still too early and 2000 fires.
    now += 499;
    timer.Update();
    EXPECT_EQ(fired.size(), 1u);
    now += 1;
    timer.Update();
    EXPECT_EQ(fired.size(), 2u);
    now += 1000;
    timer.Update();
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_FALSE(timer.IdInUse(id));
    now += 5000;
    timer.Update();
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(SchedulerTest, CountZeroRepeatsUntilDeletedAndCatchesUpOnePeriodPerUpdate) {
    int id = timer.AddTimeTask(Mark("forever"), 10, TimerUnit::Millisecond, 0);
    now += 100;  // ten periods behind
    for (int i = 0; i < 5; ++i) timer.Update();
    EXPECT_EQ(fired.size(), 5u) << "at most once per update";
    // The five updates fired the periods due at 10 to 50. The one due at 60 still fires after the
    // delete; those due at 70 to 100 never do.
    timer.DeleteTimeTask(id);
    timer.Update();
    EXPECT_EQ(fired.size(), 6u) << "a deleted task that is due still fires in that update";
    timer.Update();
    EXPECT_EQ(fired.size(), 6u);
    EXPECT_FALSE(timer.IdInUse(id));
}

TEST_F(SchedulerTest, SameDueTasksFireInOrderOfAddition) {
    timer.AddFrameTask(Mark("f1"), 1, 1);
    timer.AddTimeTask(Mark("t1"), 0, TimerUnit::Second, 1);
    timer.AddFrameTask(Mark("f2"), 1, 1);
    timer.AddTimeTask(Mark("t2"), 0, TimerUnit::Second, 1);
    timer.Update();
    // Order of addition holds only within a kind: f1 was added first, yet both time tasks go
    // before it.
    EXPECT_EQ(fired, (std::vector<std::string>{"t1", "t2", "f1", "f2"}));
}

TEST_F(SchedulerTest, DeletingPendingUnknownOrOtherKindIds) {
    int t = timer.AddTimeTask(Mark("t"), 5, TimerUnit::Second, 1);
    int f = timer.AddFrameTask(Mark("f"), 5, 1);
    timer.DeleteFrameTask(t);  // wrong kind: ignored
    timer.DeleteTimeTask(999);
    timer.DeleteTimeTask(t);  // still pending: removed from the pending list
    timer.Update();
    EXPECT_FALSE(timer.IdInUse(t));
    EXPECT_TRUE(timer.IdInUse(f));
    EXPECT_EQ(timer.TimeTaskCount(), 0u);
    EXPECT_EQ(timer.FrameTaskCount(), 1u);
}

TEST_F(SchedulerTest, ReplaceKeepsTheIdAndReschedules) {
    int id = timer.AddTimeTask(Mark("old"), 1, TimerUnit::Second, 1);
    // This update moves the task out of the pending list, so the replacement below acts on a
    // running task; the frame task further down is replaced while still pending.
    timer.Update();
    EXPECT_TRUE(timer.ReplaceTimeTask(id, Mark("new"), 2, TimerUnit::Second, 1));
    // The old due time passes without a firing, since the new 2 seconds count from the
    // replacement.
    now += 1000;
    timer.Update();
    EXPECT_TRUE(fired.empty());
    now += 1000;
    timer.Update();
    EXPECT_EQ(fired, (std::vector<std::string>{"new"}));
    EXPECT_FALSE(timer.ReplaceTimeTask(id, Mark("gone"), 1, TimerUnit::Second, 1));
    int frameId = timer.AddFrameTask(Mark("fold"), 10, 1);
    EXPECT_TRUE(timer.ReplaceFrameTask(frameId, Mark("fnew"), 1, 1));
    EXPECT_FALSE(timer.ReplaceTimeTask(frameId, Mark("x"), 1, TimerUnit::Second, 1));
    timer.Update();
    EXPECT_EQ(fired.back(), "fnew");
}

TEST_F(SchedulerTest, ClockChangesMoveTimeTasks) {
    // Due at 1,010,000. The clock then reads 950,000, which is too early, and after the hour
    // 4,550,000, which fires it once.
    timer.AddTimeTask(Mark("a"), 10, TimerUnit::Second, 1);
    now -= 60'000;  // clock set back a minute
    now += 10'000;
    timer.Update();
    EXPECT_TRUE(fired.empty());
    now += 3'600'000;  // suspended for an hour
    timer.Update();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerTest, IdCounterWrapsAndSkipsIdsInUse) {
    // The next id tried is the counter plus one. The tasks wait 100 frames and no update runs, so
    // their ids stay taken and the second pass skips 2147483646 and 0. After a wrap 0 is a real
    // id, so it cannot stand for "no task".
    timer.SetIdCounterForTesting(2147483645);
    EXPECT_EQ(timer.AddFrameTask(nullptr, 100, 1), 2147483646);
    EXPECT_EQ(timer.AddFrameTask(nullptr, 100, 1), 0) << "2147483647 is never issued";
    timer.SetIdCounterForTesting(2147483645);
    EXPECT_EQ(timer.AddFrameTask(nullptr, 100, 1), 1) << "ids in use are skipped";
}

TEST_F(SchedulerTest, EmptyCallbackKeepsItsScheduleAndAThrowingOneIsLoggedOnce) {
    engine::ScopedLogCapture log;
    int id = timer.AddFrameTask(nullptr, 1, 2);
    // The exception must not end the pass: the task added after this one still fires in the same
    // update.
    timer.AddTimeTask([](int) { throw std::runtime_error("task failed"); }, 0, TimerUnit::Second, 1);
    timer.AddTimeTask(Mark("after"), 0, TimerUnit::Second, 1);
    timer.Update();
    timer.Update();
    timer.Update();
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "task failed"), 1u);
    EXPECT_EQ(fired, (std::vector<std::string>{"after"}));
    EXPECT_FALSE(timer.IdInUse(id)) << "the empty task fired twice and finished";
}

TEST(TimerSysTest, RunsOnTheWorldWallClockInSimulatedTime) {
    engine::World world;
    // Set before any task is added, because a delay counts from the clock's reading at that
    // moment. At 60 frames a second, 0.5 seconds is 30 frames.
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    int64_t firedAt = -1;
    int64_t frameFiredAt = -1;
    TimerSys::CreateIn(world);
    TimerSys::Instance()->AddTimeTask([&](int) { firedAt = world.GetClock().FrameCount(); }, 0.5,
                                      TimerUnit::Second, 1);
    TimerSys::Instance()->AddFrameTask([&](int) { frameFiredAt = world.GetClock().FrameCount(); }, 60, 1);
    world.RunFrames(29);
    EXPECT_EQ(firedAt, -1);
    world.RunFrames(1);
    EXPECT_EQ(firedAt, 30);
    world.RunFrames(40);
    EXPECT_EQ(frameFiredAt, 60) << "the 60th update of the service";
}
