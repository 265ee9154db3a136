#pragma once

#include <memory>
#include <unordered_map>

#include "core/component_singleton.h"
#include "core/timer_scheduler.h"

namespace cubefill {

// The game's one service for delayed and repeated actions, on the device's wall clock, driven by its
// per-frame update. Created on first access.
class TimerSys : public ComponentSingleton<TimerSys> {
  public:
    int AddTimeTask(TimerScheduler::Callback callback, double delay,
                    TimerUnit timeUnit = TimerUnit::Millisecond, int count = 1);
    void DeleteTimeTask(int tid);
    bool ReplaceTimeTask(int tid, TimerScheduler::Callback callback, double delay,
                         TimerUnit timeUnit = TimerUnit::Millisecond, int count = 1);
    int AddFrameTask(TimerScheduler::Callback callback, int delay, int count = 1);
    void DeleteFrameTask(int tid);
    bool ReplaceFrameTask(int tid, TimerScheduler::Callback callback, int delay, int count = 1);

    TimerScheduler& Scheduler() { return *pt_; }

    // Milliseconds of wall clock until the next time task added through this service is due, as of
    // `nowMs`; negative when none is waiting. The world is told every frame, so a still screen sleeps
    // until then.
    double MillisecondsUntilNextDue(double nowMs) const;

  protected:
    void Awake() override;
    void Update() override;

  private:
    // When the time tasks are due, kept beside the scheduler the way it runs them (one firing per update,
    // then a period later); tasks it no longer knows are dropped.
    struct DueTime {
        double dueMs;
        double periodMs;
        int count;
    };
    void TrackTimeTask(int tid, double delay, TimerUnit unit, int count);
    void AdvanceDueTimes(double nowMs);

    std::unique_ptr<TimerScheduler> pt_;
    std::unordered_map<int, DueTime> due_;
};

}  // namespace cubefill
