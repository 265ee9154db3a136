#include "core/timer_sys.h"

#include "engine/core/log.h"

void TimerSys::Awake() {
    ComponentSingleton<TimerSys>::Awake();
    if (IsDestroyed()) return;
    engine::Clock* clock = &GetWorld().GetClock();
    pt_ = std::make_unique<TimerScheduler>([clock] { return clock->WallClockMs(); });
    pt_->SetLog([](const std::string& line) { engine::Log::Info(line); });
}

void TimerSys::Update() {
    pt_->Update();
}

int TimerSys::AddTimeTask(TimerScheduler::Callback callback, double delay, TimerUnit timeUnit, int count) {
    return pt_->AddTimeTask(std::move(callback), delay, timeUnit, count);
}

void TimerSys::DeleteTimeTask(int tid) {
    pt_->DeleteTimeTask(tid);
}

bool TimerSys::ReplaceTimeTask(int tid, TimerScheduler::Callback callback, double delay, TimerUnit timeUnit,
                               int count) {
    return pt_->ReplaceTimeTask(tid, std::move(callback), delay, timeUnit, count);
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
