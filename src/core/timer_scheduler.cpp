/*
 * Keeps time tasks and frame tasks in separate active lists, each with a pending list that new
 * tasks enter first, while both kinds draw their ids from one set. Update moves the pending tasks
 * over, fires what is due, carries out the queued deletions and only then frees ids. Because ids
 * are held back until the end, a task added by a callback cannot receive the id of one that
 * finished or was deleted in the same update.
 */
#include "core/timer_scheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"

namespace cubefill {

TimerScheduler::TimerScheduler(ClockFn clock) : clock_(std::move(clock)) {}

namespace {

double ClampDelay(double ms) {
    if (!(ms > 0)) return 0;  // negative, zero or NaN
    return std::min(ms, TimerScheduler::kMaxDelayMs);
}

}  // namespace

// A unit outside the enum reports errorLine if a log is set, then counts the delay as
// milliseconds. Clamping follows the multiplication, so a product that overflows to infinity also
// ends at kMaxDelayMs. 1.5 minutes gives 90000.
double TimerScheduler::ToMilliseconds(double delay, TimerUnit unit, const char* errorLine) const {
    switch (unit) {
        case TimerUnit::Millisecond:
            return ClampDelay(delay);
        case TimerUnit::Second:
            return ClampDelay(delay * 1000.0);
        case TimerUnit::Minute:
            return ClampDelay(delay * 1000.0 * 60);
        case TimerUnit::Hour:
            return ClampDelay(delay * 1000.0 * 60 * 60);
        case TimerUnit::Day:
            return ClampDelay(delay * 1000.0 * 60 * 60 * 24);
    }
    if (log_) log_(errorLine);
    return ClampDelay(delay);
}

// Counts up from the last id, so the first one issued is 1, and skips ids still in use. After
// 2147483646 it goes on at 0.
int TimerScheduler::NewId() {
    constexpr int kLast = 2147483646;  // 2147483647 is never issued
    do {
        idCounter_ = idCounter_ >= kLast ? 0 : idCounter_ + 1;
    } while (ids_.count(idCounter_) != 0);
    ids_.insert(idCounter_);
    return idCounter_;
}

int TimerScheduler::AddTimeTask(Callback callback, double delay, TimerUnit unit, int count) {
    double period = ToMilliseconds(delay, unit, "Add Task TimeUnit Type Error...");
    int tid = NewId();
    pendingTime_.push_back({tid, std::move(callback), clock_() + period, period, count, ++serial_});
    return tid;
}

// Update raises frame_ before it tests, so delays 0 and 1 both fire at the next frame step: added
// at frame 10 they are due at 10 and 11, and the test runs at 11.
int TimerScheduler::AddFrameTask(Callback callback, int delay, int count) {
    int tid = NewId();
    pendingFrame_.push_back(
        {tid, std::move(callback), frame_ + FrameDelay(delay), FrameDelay(delay), count, ++serial_});
    return tid;
}

void TimerScheduler::DeleteTimeTask(int tid) {
    deleteTime_.push_back(tid);
}

void TimerScheduler::DeleteFrameTask(int tid) {
    deleteFrame_.push_back(tid);
}

namespace {

template <typename Task>
Task* FindLive(std::vector<Task>& tasks, int tid) {
    for (auto& t : tasks)
        if (t.id == tid && !t.removed) return &t;
    return nullptr;
}

}  // namespace

// Overwrites the task under its old id and restarts its delay from now. The pending list is
// searched too, since a task added after the last update is still there. The new serial tells
// RunDue that a callback replaced its own task.
bool TimerScheduler::ReplaceTimeTask(int tid, Callback callback, double delay, TimerUnit unit, int count) {
    double period = ToMilliseconds(delay, unit, "Replace Task TimeUnit Type Error...");
    TimeTask fresh{tid, std::move(callback), clock_() + period, period, count, ++serial_};
    TimeTask* slot = FindLive(timeTasks_, tid);
    if (!slot) slot = FindLive(pendingTime_, tid);
    if (!slot) return false;
    *slot = std::move(fresh);
    return true;
}

bool TimerScheduler::ReplaceFrameTask(int tid, Callback callback, int delay, int count) {
    FrameTask fresh{tid,      std::move(callback), frame_ + FrameDelay(delay), FrameDelay(delay), count,
                    ++serial_};
    FrameTask* slot = FindLive(frameTasks_, tid);
    if (!slot) slot = FindLive(pendingFrame_, tid);
    if (!slot) return false;
    *slot = std::move(fresh);
    return true;
}

void TimerScheduler::Fire(const Callback& callback, int tid) {
    if (!callback) return;
    // A throwing task is logged and handled like one that returned: otherwise a one-shot task that
    // throws would stay due and throw again at every frame.
    try {
        callback(tid);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("timer task ") + std::to_string(tid) + " threw: " + e.what(),
                           "TimerSys");
    } catch (...) {
        engine::Log::Error("timer task " + std::to_string(tid) + " threw: unknown exception", "TimerSys");
    }
}

template <typename Task, typename Due>
void TimerScheduler::RunDue(std::vector<Task>& active, Due isDue) {
    // Index walk: callbacks may replace tasks in place; additions go to the pending lists.
    for (size_t i = 0; i < active.size(); ++i) {
        if (active[i].removed || !isDue(active[i])) continue;
        const int tid = active[i].id;
        const int count = active[i].count;
        const uint64_t serial = active[i].serial;
        Callback callback = active[i].callback;  // the task may be replaced while it runs
        Fire(callback, tid);
        if (count == 1) {
            // Only marked here, because erasing at once would shift the elements under the index
            // walk.
            active[i].removed = true;
            release_.push_back(tid);
        } else if (active[i].serial == serial) {
            // A count of 0 or less is not lowered, so such a task repeats until it is deleted or
            // replaced.
            if (count > 1) active[i].count = count - 1;
            // Steps from the old due time, not from now, so a late task catches up by one firing
            // per update: due at 100 with period 100 and now at 350, it is next due at 200.
            active[i].due += active[i].period;
        }
    }
    active.erase(std::remove_if(active.begin(), active.end(), [](const Task& t) { return t.removed; }),
                 active.end());
}

template <typename Task>
void TimerScheduler::RunDeletions(std::vector<Task>& active, std::vector<Task>& pending,
                                  std::vector<int>& requests) {
    for (int tid : requests) {
        auto erase = [&](std::vector<Task>& list) {
            auto it = std::find_if(list.begin(), list.end(), [&](const Task& t) { return t.id == tid; });
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        };
        // An id is released only if a task was erased, so unknown ids and repeated requests
        // release nothing.
        if (erase(active) || erase(pending)) release_.push_back(tid);
    }
    requests.clear();
}

void TimerScheduler::Update() {
    // 1. Time tasks.
    for (auto& t : pendingTime_) timeTasks_.push_back(std::move(t));
    pendingTime_.clear();
    const double now = clock_();
    RunDue(timeTasks_, [now](const TimeTask& t) { return t.due <= now; });

    // 2. Frame tasks; ones a time task added just now are already part of this step.
    for (auto& t : pendingFrame_) frameTasks_.push_back(std::move(t));
    pendingFrame_.clear();
    ++frame_;
    const int64_t frame = frame_;
    RunDue(frameTasks_, [frame](const FrameTask& t) { return t.due <= frame; });

    // 3, 4. Deletions requested since the last update, and by this update's callbacks.
    RunDeletions(timeTasks_, pendingTime_, deleteTime_);
    RunDeletions(frameTasks_, pendingFrame_, deleteFrame_);

    // 5. Ids of finished and deleted tasks become free.
    for (int tid : release_) ids_.erase(tid);
    release_.clear();
}

}  // namespace cubefill
