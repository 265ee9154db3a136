/*
 * Turns calls on handles into reads and writes of pool records held by a TweenManager. A handle
 * carries just three numbers, so a call first looks up the manager by id, then the record by index
 * and generation. When either lookup fails, setters change nothing and queries give false or 0.
 * Plain settings go straight into the record, while kills and placements on a timeline go through
 * the manager, which has its own lists and counts to keep in step.
 */
#include "engine/tween/tween_handle.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"

namespace engine {

using tween_detail::kNoIndex;

namespace {

float NonNegative(float seconds) {
    return seconds > 0 ? seconds : 0;
}  // NaN too

// Folds every negative count into -1, the endless mark, and lifts 0 to 1: -5 gives -1, 0 gives 1,
// 3 stays 3.
int LoopCount(int loops) {
    return loops < 0 ? -1 : std::max(1, loops);
}

}  // namespace

// --- TweenHandle ---

tween_detail::TweenSlot* TweenHandle::Slot() const {
    // A default-made handle has manager id 0, which ById answers with null, so it reads as
    // inactive.
    TweenManager* m = TweenManager::ById(manager_);
    return m ? m->TweenAt(*this) : nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = Slot()) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* t = Slot()) {
        t->delay = NonNegative(seconds);
        // Until the start values are captured, the wait begins again in full: with 0.5 s left of a
        // delay, SetDelay(3) waits 3 s more. After capture the delay is already over, so the
        // countdown must stay untouched.
        if (!t->captured) t->delayLeft = t->delay;
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* t = Slot()) {
        t->loops = LoopCount(loops);
        t->loopType = type;
        // An endless tween has no end to fit on a sequence's timeline, so the count is forced to 1
        // here.
        if (t->loops < 0 && t->sequence != kNoIndex) {
            Log::Warning("an endless tween placed in a sequence plays once", "tweens");
            t->loops = 1;
        }
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* t = Slot()) t->onComplete = std::move(callback);
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
    if (auto* t = Slot()) t->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::SetLink(Node* node) {
    if (auto* t = Slot()) {
        t->link = node;
        // Kept apart from the link itself, so that a tween whose linked node is gone can be told
        // from one that never had a link.
        t->hasLink = node != nullptr;
    }
    return *this;
}

void TweenHandle::Pause() {
    if (auto* t = Slot(); t && t->sequence == kNoIndex) t->paused = true;
}

void TweenHandle::Play() {
    if (auto* t = Slot(); t && t->sequence == kNoIndex) t->paused = false;
}

void TweenHandle::Kill(bool complete) {
    // KillTween checks the handle itself, so a stale one ends there without effect.
    if (TweenManager* m = TweenManager::ById(manager_)) m->KillTween(*this, complete);
}

bool TweenHandle::IsActive() const {
    return Slot() != nullptr;
}

bool TweenHandle::IsPlaying() const {
    auto* t = Slot();
    if (!t) return false;
    if (t->sequence == kNoIndex) return !t->paused;
    // Slot() found a record, so the manager exists and ById needs no null check here.
    return TweenManager::ById(manager_)->InnerIsPlaying(*t);
}

float TweenHandle::Duration() const {
    auto* t = Slot();
    return t ? t->duration : 0;
}

float TweenHandle::Elapsed() const {
    auto* t = Slot();
    if (!t || !t->captured) return 0;
    // Finished loops plus the time within the current one: with a duration of 2, loop 1 and
    // loopTime 0.5 this gives 2.5.
    return static_cast<float>(t->loop) * t->duration + t->loopTime;
}

// --- SequenceHandle ---

tween_detail::SequenceSlot* SequenceHandle::Slot() const {
    TweenManager* m = TweenManager::ById(manager_);
    return m ? m->SequenceAt(*this) : nullptr;
}

SequenceHandle& SequenceHandle::Append(TweenHandle tween) {
    if (auto* s = Slot()) TweenManager::ById(manager_)->Place(*this, tween, s->duration);
    return *this;
}

SequenceHandle& SequenceHandle::Insert(float atTime, TweenHandle tween) {
    if (Slot()) TweenManager::ById(manager_)->Place(*this, tween, atTime);
    return *this;
}

SequenceHandle& SequenceHandle::Join(TweenHandle tween) {
    // If the tween placed last starts at 2, this one starts at 2 as well, however long either
    // lasts.
    if (auto* s = Slot()) TweenManager::ById(manager_)->Place(*this, tween, s->lastStart);
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
    if (auto* s = Slot()) {
        // The interval changes the duration directly instead of going through a manager call, so
        // the check for a started timeline has to be made here.
        if (s->seen)
            Log::Warning("a sequence cannot change once it has started playing", "tweens");
        else
            s->duration += NonNegative(seconds);
    }
    return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
    if (auto* s = Slot())
        TweenManager::ById(manager_)->PlaceCallback(*this, s->duration, std::move(callback));
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atTime, std::function<void()> callback) {
    if (Slot()) TweenManager::ById(manager_)->PlaceCallback(*this, atTime, std::move(callback));
    return *this;
}

SequenceHandle& SequenceHandle::SetLoops(int loops, LoopType type) {
    if (auto* s = Slot()) {
        s->loops = LoopCount(loops);
        s->loopType = type;
    }
    return *this;
}

SequenceHandle& SequenceHandle::SetFrameRate(float perSecond) {
    // Negative and NaN rates become 0, which the manager's tick takes as unstepped; it divides by
    // the rate only when that is above 0.
    if (auto* s = Slot()) s->frameRate = perSecond > 0.0f ? perSecond : 0.0f;
    return *this;
}

SequenceHandle& SequenceHandle::OnComplete(std::function<void()> callback) {
    if (auto* s = Slot()) s->onComplete = std::move(callback);
    return *this;
}

SequenceHandle& SequenceHandle::SetUnscaledTime(bool unscaled) {
    if (auto* s = Slot()) s->unscaled = unscaled;
    return *this;
}

void SequenceHandle::Pause() {
    if (auto* s = Slot()) s->paused = true;
}

void SequenceHandle::Play() {
    if (auto* s = Slot()) s->paused = false;
}

void SequenceHandle::Kill(bool complete) {
    if (TweenManager* m = TweenManager::ById(manager_)) m->KillSequence(*this, complete);
}

bool SequenceHandle::IsActive() const {
    return Slot() != nullptr;
}

bool SequenceHandle::IsPlaying() const {
    auto* s = Slot();
    return s && !s->paused;
}

float SequenceHandle::Duration() const {
    auto* s = Slot();
    return s ? s->duration : 0;
}

float SequenceHandle::Elapsed() const {
    auto* s = Slot();
    if (!s) return 0;
    // On a backward pass pos runs from the duration down to 0, so the time played is what lies
    // above it: with a duration of 4, loop 1 and pos 3, inLoop is 1 and the total 5.
    const float inLoop = s->forward ? s->pos : s->duration - s->pos;
    return static_cast<float>(s->loop) * s->duration + inLoop;
}

}  // namespace engine
