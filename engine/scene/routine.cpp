#include "engine/scene/routine.h"

#include <algorithm>

#include "engine/scene/world.h"

namespace engine {

void Routine::Step() {
    handle_.promise().waitUntil = nullptr;
    handle_.promise().dueGameTime = handle_.promise().dueRealTime = -1.0;
    handle_.resume();
    if (handle_.done() && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

bool Routine::Begin() {
    if (!handle_) return true;
    Step();
    return handle_.done();
}

bool Routine::Advance() {
    if (!handle_ || handle_.done()) return true;
    promise_type& p = handle_.promise();
    if (p.child) {
        // The child's exception ends the child only; this routine goes on after it.
        bool childDone = true;
        std::exception_ptr childError;
        try {
            childDone = p.child->Advance();
        } catch (...) {
            childError = std::current_exception();
        }
        if (!childDone) return false;
        p.child.reset();
        if (childError) std::rethrow_exception(childError);
    } else if (p.waitUntil && !p.waitUntil()) {
        return false;
    }
    Step();
    return handle_.done();
}

double Routine::SecondsUntilDue(double gameTime, double realTime, float timeScale) const {
    if (!handle_ || handle_.done()) return -1.0;
    const promise_type& p = handle_.promise();
    if (p.child) return p.child->SecondsUntilDue(gameTime, realTime, timeScale);
    if (!p.waitUntil) return -1.0;
    if (p.dueRealTime >= 0.0) return std::max(p.dueRealTime - realTime, 0.0);
    // Game time stands still at time scale 0: only something else can end the wait.
    if (p.dueGameTime >= 0.0 && timeScale > 0.0f) return std::max(p.dueGameTime - gameTime, 0.0) / timeScale;
    return -1.0;
}

bool Routine::await_suspend(Handle parent) {
    // The nested routine starts at once, in its parent's world; when it finishes without waiting the parent
    // goes straight on.
    BindWorld(parent.promise().world);
    if (Begin()) return false;
    parent.promise().waitUntil = nullptr;
    parent.promise().child = std::make_unique<Routine>(std::move(*this));
    return true;
}

bool WaitTime::await_suspend(Routine::Handle h) const {
    Routine::promise_type& p = h.promise();
    // A routine stepped by hand, outside any world, waits on the game's world while that lasts.
    World* world = p.world ? p.world : World::Current();
    if (!world) return false;  // no clock to wait on
    const bool real = realTime;
    auto now = [real](const Clock& clock) { return real ? clock.RealTime() : clock.GameTime(); };
    const double end = now(world->GetClock()) + seconds - 1e-9;
    if (now(world->GetClock()) >= end) return false;
    if (p.world) {
        // The world owns the routine, so its clock outlives the wait.
        p.waitUntil = [clock = &world->GetClock(), now, end] { return now(*clock) >= end; };
    } else {
        p.waitUntil = [lifetime = world->Lifetime(), now, end] {
            std::shared_ptr<World> w = lifetime.lock();
            return !w || now(w->GetClock()) >= end;
        };
    }
    p.dueGameTime = real ? -1.0 : end + 1e-9;
    p.dueRealTime = real ? end + 1e-9 : -1.0;
    return true;
}

WaitTime WaitSeconds(float seconds) {
    return WaitTime{seconds, false};
}

WaitTime WaitSecondsRealtime(float seconds) {
    return WaitTime{seconds, true};
}

}  // namespace engine
