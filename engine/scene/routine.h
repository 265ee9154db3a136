#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include "engine/core/std_coroutine.h"

namespace engine {

class World;

// A routine is a coroutine started on a component that waits across frames:
//
//   Routine Blink(Node* n) {
//       co_await WaitSeconds(0.5f);
//       n->SetActive(false);
//       co_await NextFrame();
//       co_await WaitUntil([&] { return done; });
//       co_await OtherRoutine();       // runs the other routine to its end first
//   }
//   StartRoutine(Blink(node));
//
// It runs at once up to its first wait; later steps run in the frame's routine phase, after updates.
// It stops when its component is destroyed or when stopped by id. Timed waits read the clock of the world
// the routine was started in (a routine nested in another runs in its parent's world).
class Routine {
  public:
    struct promise_type {
        std::function<bool()> waitUntil;  // empty: resume in the next routine phase
        // When waitUntil is a wait for a time: the game or real time it ends at (negative: none), so a
        // world that sleeps knows when to wake.
        double dueGameTime = -1.0;
        double dueRealTime = -1.0;
        std::unique_ptr<Routine> child;  // a nested routine this one waits for
        std::exception_ptr error;
        World* world = nullptr;  // the world running it; set when it starts there

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // Runs the routine up to its next wait when that wait is over (or at once, the first time).
    // Returns true when the routine has finished. An exception ends the routine and is rethrown.
    bool Advance();
    // Runs the first step; true when it finished at once.
    bool Begin();
    // Seconds of real time until the timed wait it is in (or a nested routine is in) ends, as of the
    // given times; negative when it waits for a frame or a condition, which only a frame can check.
    double SecondsUntilDue(double gameTime, double realTime, float timeScale) const;

    // Awaiting a routine from another routine runs it first, then continues.
    bool await_ready() noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() noexcept {}

  private:
    friend class World;
    // Before the first step: the world whose clock the routine's waits read.
    void BindWorld(World* world) {
        if (handle_) handle_.promise().world = world;
    }
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    void Step();

    Handle handle_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitUntil = nullptr;
        h.promise().dueGameTime = h.promise().dueRealTime = -1.0;
    }
    void await_resume() const noexcept {}
};

// Waits a time on the clock of the routine's world; what WaitSeconds and WaitSecondsRealtime return. A wait
// of no time goes straight on.
struct WaitTime {
    float seconds = 0.0f;
    bool realTime = false;
    bool await_ready() const noexcept { return !(seconds > 0.0f); }  // NaN too
    bool await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    explicit WaitUntil(std::function<bool()> condition) : condition(std::move(condition)) {}
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().waitUntil = std::move(condition);
        h.promise().dueGameTime = h.promise().dueRealTime = -1.0;
    }
    void await_resume() const noexcept {}
    std::function<bool()> condition;
};

// Waits the given seconds of game time (scaled), measured from the frame the wait starts in.
WaitTime WaitSeconds(float seconds);
// Waits the given seconds of real time, unaffected by the time scale.
WaitTime WaitSecondsRealtime(float seconds);

// Waits until an operation with `bool IsDone() const` reports done.
template <typename Operation>
WaitUntil WaitFor(std::shared_ptr<Operation> operation) {
    return WaitUntil([operation] { return !operation || operation->IsDone(); });
}

}  // namespace engine
