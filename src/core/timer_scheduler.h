#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace cubefill {

enum class TimerUnit : int32_t { Millisecond = 0, Second = 1, Minute = 2, Hour = 3, Day = 4 };

// Delayed and repeated tasks, in wall-clock milliseconds or in frames, driven only by Update().
// Tasks added during an update wait for the next one (frame tasks added by a time task excepted, see
// Update); deletions are requests handled after the due tasks of the next update have fired.
//
// Delays are clamped to what the scheduler keeps: frame delays below 0 count as 0 (due at the next
// update) and the frame arithmetic is 64-bit, so no delay or repeat overflows; time delays that are
// negative or not a number count as 0 and ones beyond kMaxDelayMs (or infinite) wait kMaxDelayMs.
class TimerScheduler {
  public:
    using Callback = std::function<void(int)>;
    using ClockFn = std::function<double()>;
    using LogFn = std::function<void(const std::string&)>;

    // About a hundred years: longer waits are as good as never, and stay finite and exact.
    static constexpr double kMaxDelayMs = 100.0 * 365 * 24 * 60 * 60 * 1000;

    explicit TimerScheduler(ClockFn clock);

    void SetLog(LogFn log) { log_ = std::move(log); }

    int AddTimeTask(Callback callback, double delay, TimerUnit unit, int count);
    void DeleteTimeTask(int tid);
    bool ReplaceTimeTask(int tid, Callback callback, double delay, TimerUnit unit, int count);

    int AddFrameTask(Callback callback, int delay, int count);
    void DeleteFrameTask(int tid);
    bool ReplaceFrameTask(int tid, Callback callback, int delay, int count);

    void Update();

    // Updates so far (wraps to 0 after INT_MAX, some years at 60 frames a second; due frames do not).
    int FrameCounter() const { return static_cast<int>(frame_ & 0x7fffffff); }
    size_t TimeTaskCount() const { return timeTasks_.size() + pendingTime_.size(); }
    size_t FrameTaskCount() const { return frameTasks_.size() + pendingFrame_.size(); }
    bool IdInUse(int tid) const { return ids_.count(tid) != 0; }
    // The next id the counter will consider (tests of the wrap-around set it).
    void SetIdCounterForTesting(int value) { idCounter_ = value; }
    // Jumps the update count (tests of delays near the integer limit set it).
    void SetFrameForTesting(int64_t frame) { frame_ = frame; }

  private:
    struct TimeTask {
        int id;
        Callback callback;
        double due;
        double period;
        int count;
        uint64_t serial;
        bool removed = false;
    };
    struct FrameTask {
        int id;
        Callback callback;
        int64_t due;
        int64_t period;
        int count;
        uint64_t serial;
        bool removed = false;
    };

    double ToMilliseconds(double delay, TimerUnit unit, const char* errorLine) const;
    static int64_t FrameDelay(int delay) { return delay < 0 ? 0 : delay; }
    int NewId();
    template <typename Task, typename Due>
    void RunDue(std::vector<Task>& active, Due isDue);
    template <typename Task>
    void RunDeletions(std::vector<Task>& active, std::vector<Task>& pending, std::vector<int>& requests);
    void Fire(const Callback& callback, int tid);

    ClockFn clock_;
    LogFn log_;
    std::vector<TimeTask> timeTasks_, pendingTime_;
    std::vector<FrameTask> frameTasks_, pendingFrame_;
    std::vector<int> deleteTime_, deleteFrame_;
    std::unordered_set<int> ids_;
    std::vector<int> release_;
    int idCounter_ = 0;
    int64_t frame_ = 0;
    uint64_t serial_ = 0;
};

}  // namespace cubefill
