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
    // The nested routine starts at once; when it finishes without waiting the parent goes straight on.
    if (Begin()) return false;
    parent.promise().waitUntil = nullptr;
    parent.promise().child = std::make_unique<Routine>(std::move(*this));
    return true;
}

WaitUntil WaitSeconds(float seconds) {
    World* world = World::Current();
    double end = (world ? world->GetClock().GameTime() : 0) + seconds;
    WaitUntil wait([end] {
        World* w = World::Current();
        return !w || w->GetClock().GameTime() >= end - 1e-9;
    });
    wait.dueGameTime = std::max(end, 0.0);
    return wait;
}

WaitUntil WaitSecondsRealtime(float seconds) {
    World* world = World::Current();
    double end = (world ? world->GetClock().RealTime() : 0) + seconds;
    WaitUntil wait([end] {
        World* w = World::Current();
        return !w || w->GetClock().RealTime() >= end - 1e-9;
    });
    wait.dueRealTime = std::max(end, 0.0);
    return wait;
}

}  // namespace engine
