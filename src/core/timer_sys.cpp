/*
 * Wraps a TimerScheduler in a component and keeps a second table, due_, of when its time tasks
 * fall due. Adding or replacing a time task writes both; each Update runs the scheduler, brings
 * the table up to date and uses it to tell the world when to wake. Awake must have built the
 * scheduler before any other call that uses it.
 */
#include "core/timer_sys.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace cubefill {

void TimerSys::Awake() {
    ComponentSingleton<TimerSys>::Awake();
    // The base Awake can leave this component destroyed; it then gets no scheduler.
    if (IsDestroyed()) return;
    engine::Clock* clock = &GetWorld().GetClock();
    pt_ = std::make_unique<TimerScheduler>([clock] { return clock->WallClockMs(); });
    pt_->SetLog([](const std::string& line) { engine::Log::Info(line); });
}

namespace {

double ToMilliseconds(double delay, TimerUnit unit) {
    switch (unit) {
        case TimerUnit::Second:
            return delay * 1000.0;
        case TimerUnit::Minute:
            return delay * 60'000.0;
        case TimerUnit::Hour:
            return delay * 3'600'000.0;
        case TimerUnit::Day:
            return delay * 86'400'000.0;
        case TimerUnit::Millisecond:
            break;
    }
    return delay;
}

}  // namespace

void TimerSys::Update() {
    // Read before the callbacks run, so the time they take does not make further entries count as
    // fired.
    const double now = GetWorld().GetClock().WallClockMs();
    pt_->Update();
    AdvanceDueTimes(now);
    engine::World& world = GetWorld();
    // A frame task counts frames: every one of them is needed.
    if (pt_->FrameTaskCount() > 0) world.KeepRunning();
    const double untilDue = MillisecondsUntilNextDue(world.GetClock().WallClockMs());
    if (untilDue >= 0.0) world.WakeIn(untilDue / 1000.0);
}

// Serves both adding and replacing, as the assignment overwrites an existing entry. The delay is
// not clamped here as it is in the scheduler.
void TimerSys::TrackTimeTask(int tid, double delay, TimerUnit unit, int count) {
    const double period = ToMilliseconds(delay, unit);
    due_[tid] = DueTime{GetWorld().GetClock().WallClockMs() + period, period, count};
}

void TimerSys::AdvanceDueTimes(double nowMs) {
    for (auto it = due_.begin(); it != due_.end();) {
        DueTime& d = it->second;
        if (!pt_->IdInUse(it->first) || (d.dueMs <= nowMs && d.count == 1)) {
            it = due_.erase(it);
            continue;
        }
        // Moves at most one period per call, matching the scheduler's single firing: count 3, due
        // 100, period 100 and now 350 become count 2, due 200.
        if (d.dueMs <= nowMs) {
            if (d.count > 1) --d.count;
            d.dueMs += d.periodMs;
        }
        ++it;
    }
}

double TimerSys::MillisecondsUntilNextDue(double nowMs) const {
    double next = -1.0;
    for (const auto& [tid, d] : due_) {
        // Overdue entries count as 0, which keeps negative results free to mean that nothing is
        // waiting.
        const double left = d.dueMs > nowMs ? d.dueMs - nowMs : 0.0;
        if (next < 0.0 || left < next) next = left;
    }
    return next;
}

int TimerSys::AddTimeTask(TimerScheduler::Callback callback, double delay, TimerUnit timeUnit, int count) {
    const int tid = pt_->AddTimeTask(std::move(callback), delay, timeUnit, count);
    TrackTimeTask(tid, delay, timeUnit, count);
    return tid;
}

void TimerSys::DeleteTimeTask(int tid) {
    pt_->DeleteTimeTask(tid);
    // Dropped at once, although the scheduler acts on the request in its next update, so the world
    // is not woken for this task.
    due_.erase(tid);
}

bool TimerSys::ReplaceTimeTask(int tid, TimerScheduler::Callback callback, double delay, TimerUnit timeUnit,
                               int count) {
    if (!pt_->ReplaceTimeTask(tid, std::move(callback), delay, timeUnit, count)) return false;
    TrackTimeTask(tid, delay, timeUnit, count);
    return true;
}

int TimerSys::AddFrameTask(TimerScheduler::Callback callback, int delay, int count) {
    return pt_->AddFrameTask(std::move(callback), delay, count);
}

void TimerSys::DeleteFrameTask(int tid) {
    pt_->DeleteFrameTask(tid);
}

bool TimerSys::ReplaceFrameTask(int tid, TimerScheduler::Callback callback, int delay, int count) {
    return pt_->ReplaceFrameTask(tid, std::move(callback), delay, count);
}

}  // namespace cubefill
