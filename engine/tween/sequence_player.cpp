// Sequences: building the timeline and moving its playhead.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"

namespace engine {

using tween_detail::kNoIndex;
using tween_detail::kTimeEpsilon;
using tween_detail::SequenceItem;
using tween_detail::SequenceSlot;
using tween_detail::TweenSlot;

namespace {

// Used as a time step, infinity stays infinite after a loop's length is taken off, so
// AdvanceSequence plays whole passes until EndPass stops it.
constexpr double kToTheEnd = std::numeric_limits<double>::infinity();

// upper_bound puts an item behind those with the same time, so items at equal times keep the order
// in which they were placed, and PlayPass runs them in that order.
void InsertSorted(std::vector<SequenceItem>& items, SequenceItem item) {
    auto at = std::upper_bound(items.begin(), items.end(), item.at,
                               [](float time, const SequenceItem& other) { return time < other.at; });
    items.insert(at, std::move(item));
}

// AdvanceSequence sets seen on its first run, so a sequence paused since its creation stays open.
// PlayPass holds references into items while callbacks run, and an insertion then would invalidate
// them.
bool CheckOpen(const SequenceSlot& s) {
    if (!s.seen) return true;
    Log::Warning("a sequence cannot change once it has started playing", "tweens");
    return false;
}

}  // namespace

// --- building ---

bool TweenManager::Place(const SequenceHandle& sh, const TweenHandle& th, float at) {
    SequenceSlot* s = SequenceAt(sh);
    if (!s || !CheckOpen(*s)) return false;
    TweenSlot* t = TweenAt(th);
    if (!t) {
        Log::Warning("a sequence was given a tween that is not active (or belongs to another world)",
                     "tweens");
        return false;
    }
    if (t->sequence != kNoIndex) {
        Log::Warning("a tween can be placed in one sequence only, once", "tweens");
        return false;
    }
    if (t->loops < 0) {
        Log::Warning("an endless tween placed in a sequence plays once", "tweens");
        t->loops = 1;
    }
    // From here on the sequence drives it; whatever it did on its own starts over when the playhead comes.
    t->sequence = sh.index_;
    t->sequenceGeneration = sh.generation_;
    t->paused = false;
    t->seen = false;
    t->captured = false;
    t->loop = 0;
    t->loopTime = 0;
    t->delayLeft = t->delay;

    // Negative times and NaN become 0; a NaN in items would break the ordering that upper_bound
    // needs.
    at = at > 0 ? at : 0;
    InsertSorted(s->items, SequenceItem{at, th.index_, th.generation_, false, nullptr});
    s->lastStart = at;
    // A tween that fits inside the timeline leaves its length alone: with length 3, a span of 1
    // placed at 1 keeps 3, and placed at 2.5 gives 3.5.
    s->duration = std::max(s->duration, at + tween_detail::Span(*t));
    return true;
}

void TweenManager::PlaceCallback(const SequenceHandle& sh, float at, std::function<void()> callback) {
    SequenceSlot* s = SequenceAt(sh);
    if (!s || !CheckOpen(*s)) return;
    at = at > 0 ? at : 0;
    // kNoIndex marks the item as a callback. lastStart is not touched, so a later Join still lines
    // up with the last tween.
    InsertSorted(s->items, SequenceItem{at, kNoIndex, 0, false, std::move(callback)});
    s->duration = std::max(s->duration, at);
}

bool TweenManager::InnerIsPlaying(const TweenSlot& t) const {
    if (t.sequence == kNoIndex || t.sequence >= sequences_.Size()) return false;
    const SequenceSlot& s = sequences_[t.sequence];
    return s.alive && s.generation == t.sequenceGeneration && !s.paused;
}

TweenSlot* TweenManager::InnerAt(const SequenceItem& item) {
    if (item.tween == kNoIndex) return nullptr;
    TweenSlot& t = tweens_[item.tween];
    return t.alive && t.generation == item.generation ? &t : nullptr;
}

int TweenManager::ExtraIncrements(const SequenceSlot& s, const TweenSlot& t) const {
    // After two finished incremental loops, a tween with 3 net increments of its own is shifted by
    // a further 2 * 3 = 6.
    return s.loopType == LoopType::Incremental ? s.increment * tween_detail::NetIncrements(t) : 0;
}

// --- playing ---

bool TweenManager::StepSequence(uint32_t index, uint32_t generation) {
    SequenceSlot& s = sequences_[index];
    if (!s.alive || s.generation != generation) return false;
    if (s.paused) return true;
    double dt = s.unscaled ? unscaledDeltaTime_ : deltaTime_;
    if (!s.seen) dt = 0;  // the first phase only starts the timeline
    if (s.frameRate > 0.0f && s.seen) {
        // Whole steps only; the rest waits for the next frame. A frame that comes a little early (the
        // loop woke for this step) takes it.
        const double step = 1.0 / s.frameRate;
        s.unstepped += dt;
        dt = std::floor(s.unstepped / step + 0.1) * step;
        s.unstepped = std::max(0.0, s.unstepped - dt);
        if (dt <= 0.0) return true;
    }
    AdvanceSequence(index, dt);
    return s.alive && s.generation == generation;
}

void TweenManager::KillSequence(const SequenceHandle& h, bool complete) {
    SequenceSlot* s = SequenceAt(h);
    if (!s) return;
    if (!complete) {
        MarkSequenceDead(h.index_);
        ReleasePending();
        return;
    }
    s->finishing = true;
    if (s->advancing) return;  // asked from one of its own callbacks: the running advance plays on to the end
    // The raised depth keeps ReleasePending from recycling records that this advance or its
    // callbacks still use. A paused sequence is played out too, as the pause is tested in
    // StepSequence and not in AdvanceSequence.
    ++depth_;
    AdvanceSequence(h.index_, kToTheEnd);
    --depth_;
    ReleasePending();
}

// Spends dt in passes that each stop at a loop's end. With length 2, pos 1.5 and dt 1 going
// forward, the first pass plays to 2 and leaves 0.5; after a restart the second plays from 0 to
// 0.5. Even with nothing left over, one more pass follows a loop's end, so items at the new loop's
// first instant play in the same frame.
void TweenManager::AdvanceSequence(uint32_t index, double dt) {
    SequenceSlot& s = sequences_[index];
    const uint32_t generation = s.generation;
    if (s.advancing) return;
    s.seen = true;
    s.advancing = true;
    double remaining = dt;
    while (true) {
        const float d = s.duration;
        float to;
        bool passEnd;
        if (s.forward) {
            const double target = s.pos + remaining;
            // The tolerance absorbs rounding in the summed steps; the playhead then snaps to
            // exactly d, and the max keeps the remainder from going slightly negative.
            passEnd = target >= d - kTimeEpsilon;
            to = passEnd ? d : static_cast<float>(target);
            remaining = passEnd ? std::max(0.0, target - d) : 0.0;
        } else {
            const double target = s.pos - remaining;
            passEnd = target <= kTimeEpsilon;
            to = passEnd ? 0.0f : static_cast<float>(target);
            remaining = passEnd ? std::max(0.0, -target) : 0.0;
        }
        // False means the record is dead, so advancing is left set; ResetSequence clears it when
        // the slot is recycled.
        if (!PlayPass(index, generation, to)) return;
        s.pos = to;
        // A callback in this pass may have called Kill(true). The infinite remainder then leads to
        // the continue below, which is reached in no other case.
        if (s.finishing) remaining = kToTheEnd;
        if (!passEnd) {
            if (remaining > 0) continue;
            break;
        }
        if (!EndPass(index, generation)) return;
        // An empty endless timeline would loop for ever within one frame.
        if (d <= kTimeEpsilon && s.loops < 0 && !s.finishing) break;
    }
    s.advancing = false;
}

// local counts from the item's place on the timeline, delay included. With delay 0.5, duration 1
// and 3 loops, local 3 gives lt 2.5: loop 2, loopTime 0.5, progress 0.5. The end is reported from
// local 3.5 on. Start values are captured at the first call and kept for later loops of the
// sequence.
bool TweenManager::ApplyInner(TweenSlot& t, float local, int extraIncrements) {
    if (!t.captured) tween_detail::CaptureStart(t);
    t.seen = true;
    // A backward step can land before the delay's end; the clamp then applies progress 0, the
    // start values.
    const float lt = std::max(0.0f, local - t.delay);
    const int loops = std::max(1, t.loops);
    if (t.duration <= kTimeEpsilon || lt >= t.duration * static_cast<float>(loops) - kTimeEpsilon) {
        t.loop = loops - 1;
        t.loopTime = t.duration;
        tween_detail::ApplyAt(t, loops - 1, 1, extraIncrements);
        return true;
    }
    const int loop = std::min(loops - 1, static_cast<int>(lt / t.duration));
    t.loop = loop;
    t.loopTime = lt - static_cast<float>(loop) * t.duration;
    tween_detail::ApplyAt(t, loop, t.loopTime / t.duration, extraIncrements);
    return false;
}

// Moves the playhead of the current loop to `to`, in the loop's direction. Items are taken in time order
// (reverse order backwards), so a tween placed after another starts from where the other one ended.
// False when the sequence died in one of its callbacks.
bool TweenManager::PlayPass(uint32_t index, uint32_t generation, float to) {
    SequenceSlot& s = sequences_[index];
    auto alive = [&] { return s.alive && s.generation == generation; };
    const size_t count = s.items.size();  // fixed: the timeline cannot change once playing
    for (size_t n = 0; n < count; ++n) {
        SequenceItem& item = s.items[s.forward ? n : count - 1 - n];
        if (item.done) continue;

        if (item.tween == kNoIndex) {
            if (s.forward ? item.at > to + kTimeEpsilon : item.at < to - kTimeEpsilon) continue;
            item.done = true;
            if (item.callback) Guarded([&] { item.callback(); }, "sequence callback", nullptr);
            if (!alive()) return false;
            continue;
        }

        TweenSlot* t = InnerAt(item);
        if (!t) {
            item.done = true;
            continue;
        }
        const float local = to - item.at;
        if (s.forward) {
            if (local < t->delay - kTimeEpsilon) continue;  // not reached yet
        } else {
            if (!t->captured) {
                item.done = true;
                continue;
            }
            if (local > tween_detail::Span(*t)) continue;  // still past its end
        }
        if (!tween_detail::TargetAlive(*t)) {
            MarkTweenDead(item.tween);
            item.done = true;
            continue;
        }
        bool ended = false;
        const int extra = ExtraIncrements(s, *t);
        if (!Guarded([&] { ended = ApplyInner(*t, local, extra); }, "tween update", t)) {
            MarkTweenDead(item.tween);
            item.done = true;
            continue;
        }
        // Leaving here also keeps completions to forward passes, though ApplyInner may report an
        // end while local is still near the span.
        if (!s.forward) {
            if (local <= t->delay + kTimeEpsilon) item.done = true;  // back at its start
            continue;
        }
        if (ended) {
            item.done = true;
            // The tween stays alive, unlike in CompleteTween, because later loops play it again;
            // MarkSequenceDead retires it with the sequence.
            if (t->onComplete) Guarded([&] { t->onComplete(); }, "tween completion", t);
            if (!alive()) return false;
        }
    }
    return alive();
}

// The playhead reached the end of a loop: complete, or set up the next loop. False when the sequence is gone.
bool TweenManager::EndPass(uint32_t index, uint32_t generation) {
    SequenceSlot& s = sequences_[index];
    ++s.loop;
    // With loops 3 this holds once loop reaches 3, so Kill(true) still plays all remaining loops.
    // An endless sequence ends here only through finishing.
    const bool last = s.loops >= 0 ? s.loop >= s.loops : s.finishing;
    if (last) {
        // Marked dead first, so a Kill from inside onComplete does nothing. The callback itself
        // survives until ReleasePending, which waits while depth_ is above 0.
        MarkSequenceDead(index);
        if (s.onComplete) Guarded([&] { s.onComplete(); }, "sequence completion", nullptr);
        return false;
    }
    for (auto& item : s.items) item.done = false;
    switch (s.loopType) {
        case LoopType::Restart:
            // Back to the start values, latest first so the earliest tween of a value has the last word.
            for (size_t n = s.items.size(); n-- > 0;) {
                TweenSlot* t = InnerAt(s.items[n]);
                if (!t || !t->captured || !tween_detail::TargetAlive(*t)) continue;
                if (!Guarded([&] { tween_detail::ApplyAt(*t, 0, 0); }, "tween update", t))
                    MarkTweenDead(s.items[n].tween);
            }
            s.pos = 0;
            s.forward = true;
            break;
        case LoopType::Yoyo:
            s.forward = !s.forward;
            s.pos = s.forward ? 0 : s.duration;
            break;
        case LoopType::Incremental:
            // Values are not reset here: ExtraIncrements turns this count into the shift for the
            // next loop.
            ++s.increment;
            s.pos = 0;
            s.forward = true;
            break;
    }
    return s.alive && s.generation == generation;
}

}  // namespace engine
