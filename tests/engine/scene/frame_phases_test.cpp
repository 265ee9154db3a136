// The order of a frame's phases, as systems and components see it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

class PhaseProbe : public FrameSystem {
  public:
    PhaseProbe(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Tick(World&) override { log_->push_back(name_); }

  private:
    Log* log_;
    std::string name_;
};

Routine LogEveryFrame(Log* log) {
    for (;;) {
        co_await NextFrame();
        log->push_back("routine");
    }
}

// Logs its start and updates, and keeps a routine logging every frame after its first.
class Logger : public Component {
  public:
    Log* log = nullptr;

  protected:
    void Start() override {
        log->push_back("start");
        StartRoutine(LogEveryFrame(log));
    }
    void Update() override { log->push_back("update"); }
};

// Destroys itself in an update once asked to.
class Doomed : public Component {
  public:
    Log* log = nullptr;
    bool destroyNow = false;

  protected:
    void Update() override {
        if (destroyNow) Destroy();
    }
    void OnDestroy() override { log->push_back("destroy"); }
};

TEST(FramePhases, RunInTheirOrderAroundTheComponentsWork) {
    World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    Log log;
    // Registered out of order: the phase decides when a system runs, not when it was added.
    PhaseProbe render(&log, "render"), lateLayout(&log, "late layout"), tweens(&log, "tweens"),
        input(&log, "UI input"), layout(&log, "layout");
    world.AddSystem(FramePhase::Render, &render);
    world.AddSystem(FramePhase::LateLayout, &lateLayout);
    world.AddSystem(FramePhase::Tweens, &tweens);
    world.AddSystem(FramePhase::UIInput, &input);
    world.AddSystem(FramePhase::Layout, &layout);
    world.CreateNode("n")->AddComponent<Logger>()->log = &log;
    auto* doomed = world.CreateNode("doomed")->AddComponent<Doomed>();
    doomed->log = &log;
    world.Step();
    EXPECT_EQ(log,
              (Log{"start", "layout", "UI input", "update", "routine", "tweens", "late layout", "render"}));

    log.clear();
    doomed->destroyNow = true;
    world.Step();
    EXPECT_EQ(log,
              (Log{"layout", "UI input", "update", "routine", "tweens", "destroy", "late layout", "render"}));
}

// A system added in one phase and removed leaves every phase it was in.
TEST(FramePhases, ASystemInTwoPhasesRunsInBothAndLeavesBoth) {
    World world;
    Log log;
    PhaseProbe layout(&log, "layout"), render(&log, "render");
    world.AddSystem(FramePhase::Layout, &layout);
    world.AddSystem(FramePhase::LateLayout, &layout);
    world.AddSystem(FramePhase::Render, &render);
    world.Step();
    EXPECT_EQ(log, (Log{"layout", "layout", "render"}));
    log.clear();
    world.RemoveSystem(&layout);
    world.Step();
    EXPECT_EQ(log, (Log{"render"}));
}

}  // namespace
