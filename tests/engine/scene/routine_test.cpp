/*
 * Drives coroutines through a World on a simulated 60 Hz clock and checks when each one resumes
 * and when it stops counting as running. The coroutines report through pointers into the test
 * body, and the fixture's world outlives those locals, so frames may only run while the locals are
 * in scope. StartRoutine runs a body up to its first wait inside the call; each later piece needs
 * a step of the world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

class Host : public Component {};

struct Operation {
    bool done = false;
    bool IsDone() const { return done; }
};

struct RoutineTest : ::testing::Test {
    void SetUp() override {
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        host = world.CreateNode("host")->AddComponent<Host>();
    }
    World world;
    Host* host = nullptr;
};

Routine CountFrames(std::vector<int64_t>* frames, World* w, int n) {
    for (int i = 0; i < n; ++i) {
        frames->push_back(w->GetClock().FrameCount());
        co_await NextFrame();
    }
    // No frame count is negative, so -1 shows that the body got past its last wait.
    frames->push_back(-1);
}

Routine WaitThenMark(float seconds, int64_t* frame, World* w) {
    co_await WaitSeconds(seconds);
    *frame = w->GetClock().FrameCount();
}

Routine WaitForOperation(std::shared_ptr<Operation> op, bool* finished) {
    co_await WaitFor(op);
    *finished = true;
}

Routine Child(std::vector<int>* order) {
    order->push_back(1);
    co_await NextFrame();
    order->push_back(2);
}

Routine Parent(std::vector<int>* order) {
    order->push_back(0);
    // The child starts inside this await, before any frame passes, and its end resumes the parent
    // in the same frame, so 2 and 3 land in one step.
    co_await Child(order);
    order->push_back(3);
}

Routine Throws(int* reached) {
    co_await NextFrame();
    *reached = 1;
    throw std::runtime_error("routine failed");
}

}  // namespace

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenOncePerFrame) {
    std::vector<int64_t> frames;
    host->StartRoutine(CountFrames(&frames, &world, 3));
    EXPECT_EQ(frames, (std::vector<int64_t>{0}));
    // Frames 1 and 2 log their numbers; frame 3 leaves the loop and logs -1.
    world.RunFrames(3);
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 1, 2, -1}));
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitSecondsUsesGameTime) {
    world.Step();
    int64_t frame = 0;
    host->StartRoutine(WaitThenMark(0.5f, &frame, &world));
    // The wait began in frame 1, so these reach frame 30, one short of the 30 frames that 0.5 s
    // takes.
    world.RunFrames(29);
    EXPECT_EQ(frame, 0);
    world.Step();
    EXPECT_EQ(frame, 31) << "30 frames of 1/60 s after the frame it started in";
}

TEST_F(RoutineTest, WaitForAnOperation) {
    auto op = std::make_shared<Operation>();
    bool finished = false;
    host->StartRoutine(WaitForOperation(op, &finished));
    world.RunFrames(5);
    EXPECT_FALSE(finished);
    op->done = true;
    world.Step();
    EXPECT_TRUE(finished);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndFirst) {
    std::vector<int> order;
    host->StartRoutine(Parent(&order));
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    world.Step();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RoutineTest, StopsWithItsComponentAndById) {
    std::vector<int64_t> a, b;
    host->StartRoutine(CountFrames(&a, &world, 100));
    Host* other = world.CreateNode("other")->AddComponent<Host>();
    RoutineId id = other->StartRoutine(CountFrames(&b, &world, 100));
    world.RunFrames(2);
    host->GetNode()->Destroy();
    other->StopRoutine(id);
    world.RunFrames(3);
    EXPECT_EQ(a.size(), 3u) << "the frame it was destroyed in still ran it";
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithAnErrorLine) {
    ScopedLogCapture log;
    int reached = 0;
    host->StartRoutine(Throws(&reached));
    // The throw comes in the first of these frames and must not escape RunFrames.
    world.RunFrames(3);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(log->Count(LogSeverity::Error, "routine failed"), 1u);
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
}
