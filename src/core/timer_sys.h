#pragma once

#include <memory>

#include "core/component_singleton.h"
#include "core/timer_scheduler.h"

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

  protected:
    void Awake() override;
    void Update() override;

  private:
    std::unique_ptr<TimerScheduler> pt_;
};
