#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/log.h"

namespace engine {

using tween_detail::kNoIndex;
using tween_detail::kTimeEpsilon;
using tween_detail::SequenceSlot;
using tween_detail::TweenKind;
using tween_detail::TweenSlot;

namespace {

constexpr int kDefaultTweenCapacity = 200;
constexpr int kDefaultSequenceCapacity = 50;
constexpr size_t kItemsPerSequence = 16;

// The live managers by id, for the handles, which are plain values and may outlive their world. Made with
// the first manager and freed with the last, so nothing is left at exit and no static teardown order
// matters; the id counter goes on, so a handle never finds a later manager under its old id.
using Directory = std::vector<std::pair<uint32_t, TweenManager*>>;
Directory* g_directory = nullptr;
uint32_t g_nextId = 0;

const Directory& Managers() {
    static const Directory none;
    return g_directory ? *g_directory : none;
}

void ResetTween(TweenSlot& t) {
    const uint32_t generation = t.generation;
    t = TweenSlot();
    t.generation = generation;
}

void ResetSequence(SequenceSlot& s) {
    const uint32_t generation = s.generation;
    std::vector<tween_detail::SequenceItem> items = std::move(s.items);
    items.clear();  // keeps the capacity for the next sequence in this slot
    s = SequenceSlot();
    s.items = std::move(items);
    s.generation = generation;
}

void NextGeneration(uint32_t& generation) {
    if (++generation == 0) generation = 1;
}

}  // namespace

VolumeTarget::~VolumeTarget() {
    // Copy: a kill may run destructors that create or destroy managers.
    Directory managers = Managers();
    for (auto& [id, manager] : managers)
        if (TweenManager* live = TweenManager::ById(id)) live->Kill(this);
}

// --- lifetime ---

TweenManager::TweenManager(World& world) : world_(world) {
    do {
        ++g_nextId;
    } while (g_nextId == 0 || ById(g_nextId));
    id_ = g_nextId;
    if (!g_directory) g_directory = new Directory();
    g_directory->emplace_back(id_, this);
    if (Find(world))
        Log::Error("a second tween manager for one world is not found by Tweens; it runs only its own tweens",
                   "tweens");
    else
        world.Registry().SetService(this);
    world.AddSystem(FramePhase::Tweens, this);
    SetCapacity(kDefaultTweenCapacity, kDefaultSequenceCapacity);
}

TweenManager::~TweenManager() {
    // Unregister first: callbacks destroyed with the pools must find this manager gone.
    std::erase_if(*g_directory, [&](const auto& e) { return e.second == this; });
    if (g_directory->empty()) {
        delete g_directory;
        g_directory = nullptr;
    }
    if (Find(world_) == this) world_.Registry().SetService<TweenManager>(nullptr);
    world_.RemoveSystem(this);
    depth_ = 1;  // nothing is recycled any more
}

TweenManager& TweenManager::Of(World& world) {
    if (TweenManager* existing = Find(world)) return *existing;
    // The world owns it, so it goes with the world and handles from a dead world go inert.
    return *world.AdoptSystem(std::make_unique<TweenManager>(world));
}

TweenManager* TweenManager::Find(const World& world) {
    return world.Registry().Service<TweenManager>();
}

TweenManager* TweenManager::ById(uint32_t id) {
    if (id == 0) return nullptr;
    for (const auto& [i, manager] : Managers())
        if (i == id) return manager;
    return nullptr;
}

void TweenManager::SetCapacity(int tweens, int sequences) {
    tweens = std::max(0, tweens);
    sequences = std::max(0, sequences);
    tweens_.Reserve(static_cast<uint32_t>(tweens));
    sequences_.Reserve(static_cast<uint32_t>(sequences));
    // Free slots only: a live sequence may be walking its items in the callback that called this.
    for (uint32_t i = 0; i < sequences_.Size(); ++i)
        if (!sequences_[i].alive) sequences_[i].items.reserve(kItemsPerSequence);
    const size_t records = static_cast<size_t>(tweens_.Size()) + sequences_.Size();
    runners_.reserve(records);
    pending_.reserve(records);
}

// --- records ---

TweenHandle TweenManager::CreateTween(TweenKind kind, float duration, TweenSlot*& slot) {
    const uint32_t index = tweens_.Acquire();
    TweenSlot& t = tweens_[index];
    t.alive = true;
    t.kind = kind;
    t.duration = duration > 0 ? duration : 0;  // NaN too
    ++liveTweens_;
    AddRunner({false, index, t.generation});
    slot = &t;
    return TweenHandle(id_, index, t.generation);
}

SequenceHandle TweenManager::CreateSequence() {
    const uint32_t index = sequences_.Acquire();
    SequenceSlot& s = sequences_[index];
    s.alive = true;
    ++liveSequences_;
    AddRunner({true, index, s.generation});
    return SequenceHandle(id_, index, s.generation);
}

TweenSlot* TweenManager::TweenAt(const TweenHandle& h) {
    if (h.manager_ != id_ || h.index_ >= tweens_.Size()) return nullptr;
    TweenSlot& t = tweens_[h.index_];
    return t.alive && t.generation == h.generation_ ? &t : nullptr;
}

SequenceSlot* TweenManager::SequenceAt(const SequenceHandle& h) {
    if (h.manager_ != id_ || h.index_ >= sequences_.Size()) return nullptr;
    SequenceSlot& s = sequences_[h.index_];
    return s.alive && s.generation == h.generation_ ? &s : nullptr;
}

void TweenManager::AddRunner(Runner r) {
    fresh_ = true;
    // Killed runners stay listed until the next tween phase; drop them rather than grow the list.
    if (runners_.size() == runners_.capacity() && depth_ == 0) {
        std::erase_if(runners_, [&](const Runner& e) {
            if (e.index == kNoIndex) return true;
            if (e.sequence)
                return !sequences_[e.index].alive || sequences_[e.index].generation != e.generation;
            const TweenSlot& t = tweens_[e.index];
            return !t.alive || t.generation != e.generation || t.sequence != kNoIndex;
        });
    }
    runners_.push_back(r);
}

void TweenManager::MarkTweenDead(uint32_t index) {
    TweenSlot& t = tweens_[index];
    if (!t.alive) return;
    t.alive = false;
    NextGeneration(t.generation);
    --liveTweens_;
    pending_.push_back({false, index, t.generation});
}

void TweenManager::MarkSequenceDead(uint32_t index) {
    SequenceSlot& s = sequences_[index];
    if (!s.alive) return;
    s.alive = false;
    NextGeneration(s.generation);
    --liveSequences_;
    for (const auto& item : s.items)
        if (InnerAt(item)) MarkTweenDead(item.tween);
    pending_.push_back({true, index, s.generation});
}

void TweenManager::ReleasePending() {
    if (depth_ > 0) return;
    // Destroying a callback may run user code that kills more; those land in pending_ and are done here too.
    ++depth_;
    for (size_t k = 0; k < pending_.size(); ++k) {
        const Runner r = pending_[k];
        if (r.sequence) {
            ResetSequence(sequences_[r.index]);
            sequences_.Release(r.index);
        } else {
            ResetTween(tweens_[r.index]);
            tweens_.Release(r.index);
        }
    }
    pending_.clear();
    --depth_;
}

void TweenManager::ReportFailure(std::string_view what, std::string_view message, const TweenSlot* about) {
    std::string origin = "tweens";
    if (about)
        if (Node* n = about->target.Get()) origin = "tween on '" + n->Path() + "'";
    Log::Error(std::string(what) + " threw: " + std::string(message), origin);
}

// --- frame ---

void TweenManager::Tick(World& world) {
    if (&world != &world_) return;
    deltaTime_ = world.GetClock().DeltaTime();
    unscaledDeltaTime_ = world.GetClock().UnscaledDeltaTime();
    ++depth_;
    // By index: callbacks add runners, which run in this same phase (their first, at elapsed 0).
    for (size_t k = 0; k < runners_.size(); ++k) {
        const Runner r = runners_[k];
        if (r.index == kNoIndex) continue;
        const bool keep = r.sequence ? StepSequence(r.index, r.generation) : StepTween(r.index, r.generation);
        if (!keep) runners_[k].index = kNoIndex;
    }
    --depth_;
    std::erase_if(runners_, [](const Runner& e) { return e.index == kNoIndex; });
    ReleasePending();
    // A tween in its delay or paused changes nothing yet, but its frames must keep coming; what it
    // moves asks for the redraw through the setters it writes. Tweens of nodes only animate: their
    // frames may come as slowly as the picture changes visibly, so the manager wakes the loop at every
    // point where a motion starts, ends or turns (and runs the frame after one at the display's rate,
    // so the speed the render phase reads is the new motion's).
    bool animating = false, running = fresh_, stepped = true;
    for (const Runner& r : runners_) {
        const Frames need = RunnerFrames(r);
        animating = animating || need == Frames::Animating;
        running = running || need == Frames::Running;
        if (need != Frames::None && !(r.sequence && sequences_[r.index].frameRate > 0.0f)) stepped = false;
    }
    const double elapsed = world.GetClock().UnscaledDeltaTime();
    if (nextTurn_ >= 0.0 && elapsed >= nextTurn_ - tween_detail::kTimeEpsilon) running = true;
    fresh_ = false;
    nextTurn_ = -1.0;
    if (!running && !animating) return;
    const float scale = world.GetClock().TimeScale();
    double nextStep = -1.0;
    for (const Runner& r : runners_) {
        const bool scaled = r.sequence ? !sequences_[r.index].unscaled : !tweens_[r.index].unscaled;
        if (scaled && !(scale > 0.0f)) continue;
        const double real = scaled ? scale : 1.0;
        if (r.sequence && sequences_[r.index].frameRate > 0.0f) {
            // A stepped timeline changes nothing between its steps: the loop wakes for each one.
            const SequenceSlot& s = sequences_[r.index];
            if (!s.alive || s.paused) continue;
            const double step = std::max(0.0, 1.0 / s.frameRate - s.unstepped) / real;
            world.WakeIn(step);
            if (nextStep < 0.0 || step < nextStep) nextStep = step;
            continue;
        }
        const double turn = r.sequence ? NextTurn(sequences_[r.index]) : NextTurn(tweens_[r.index]);
        if (turn < 0.0) continue;
        if (nextTurn_ < 0.0 || turn / real < nextTurn_) nextTurn_ = turn / real;
    }
    if (nextTurn_ >= 0.0) world.WakeIn(nextTurn_);
    if (stepped && nextStep >= 0.0) world.NoVisibleChangeBefore(nextStep);
    if (running)
        world.KeepRunning();
    else
        world.KeepAnimating();
}

double TweenManager::NextTurn(const tween_detail::TweenSlot& t) const {
    if (!t.alive || t.paused || t.sequence != kNoIndex) return -1.0;
    if (t.delayLeft > 0) return t.delayLeft;
    if (t.duration <= kTimeEpsilon) return -1.0;
    return std::max(0.0f, t.duration - t.loopTime);
}

double TweenManager::NextTurn(const tween_detail::SequenceSlot& s) const {
    if (!s.alive || s.paused) return -1.0;
    // The times on the timeline where an item starts or ends (or one of its loops does), and its ends.
    double best = -1.0;
    auto consider = [&](double at) {
        const double gap = s.forward ? at - s.pos : s.pos - at;
        if (gap > kTimeEpsilon && (best < 0.0 || gap < best)) best = gap;
    };
    consider(0.0);
    consider(s.duration);
    for (const tween_detail::SequenceItem& item : s.items) {
        consider(item.at);
        if (item.tween == kNoIndex) continue;
        const TweenSlot& t = tweens_[item.tween];
        if (!t.alive || t.generation != item.generation) continue;
        const double start = item.at + t.delay;
        consider(start);
        if (t.duration <= kTimeEpsilon) continue;
        const int loops = std::clamp(t.loops, 1, 64);
        for (int k = 1; k <= loops; ++k) consider(start + k * static_cast<double>(t.duration));
    }
    return best;
}

namespace {

// What frames a tween needs: every one at the display's rate (Running), those that show a visible
// step (Animating: a node's motion), or none yet.
TweenManager::Frames TweenFrames(const tween_detail::TweenSlot& t) {
    using tween_detail::TweenKind;
    using Frames = TweenManager::Frames;
    switch (t.kind) {
        case TweenKind::Volume:
        case TweenKind::Float:
        case TweenKind::Vec3:
        case TweenKind::Vec4:
            return Frames::Running;  // what they drive is not a node the world can see
        default:
            break;
    }
    const Node* node = t.target.Get();
    // A gone target ends the tween in the next frame, which should come. A completion is called at the
    // tween's end, which wakes the loop.
    if (!node) return Frames::Running;
    return node->ActiveInHierarchy() || t.onComplete ? Frames::Animating : Frames::None;
}

}  // namespace

TweenManager::Frames TweenManager::RunnerFrames(const Runner& r) const {
    if (!r.sequence) return TweenFrames(tweens_[r.index]);
    const tween_detail::SequenceSlot& s = sequences_[r.index];
    Frames need = s.onComplete ? Frames::Animating : Frames::None;
    for (const tween_detail::SequenceItem& item : s.items) {
        const Frames inner =
            item.tween == tween_detail::kNoIndex ? Frames::Animating : TweenFrames(tweens_[item.tween]);
        if (inner == Frames::Running) return inner;
        if (inner == Frames::Animating) need = inner;
    }
    return need;
}

bool TweenManager::StepTween(uint32_t index, uint32_t generation) {
    TweenSlot& t = tweens_[index];
    if (!t.alive || t.generation != generation || t.sequence != kNoIndex) return false;
    if (t.paused) return true;
    float dt = t.unscaled ? unscaledDeltaTime_ : deltaTime_;
    if (!t.seen) {
        t.seen = true;
        dt = 0;
    }
    if (!tween_detail::TargetAlive(t)) {
        MarkTweenDead(index);
        return false;
    }
    bool ended = false;
    if (!Guarded([&] { ended = AdvanceTween(t, dt); }, "tween update", &t)) {
        MarkTweenDead(index);
        return false;
    }
    if (!ended) return true;
    CompleteTween(index);
    return false;
}

bool TweenManager::AdvanceTween(TweenSlot& t, float dt) {
    if (t.delayLeft > 0) {
        t.delayLeft -= dt;
        if (t.delayLeft > kTimeEpsilon) return false;
        dt = std::max(0.0f, -t.delayLeft);
        t.delayLeft = 0;
    }
    if (!t.captured) tween_detail::CaptureStart(t);
    if (t.duration <= kTimeEpsilon) {
        if (t.loops >= 0) {
            tween_detail::ApplyFinal(t);
            return true;
        }
        tween_detail::ApplyAt(t, t.loop, 1);
        return false;
    }
    t.loopTime += dt;
    while (t.loopTime >= t.duration - kTimeEpsilon) {
        if (t.loops >= 0 && t.loop + 1 >= t.loops) {
            t.loopTime = t.duration;
            tween_detail::ApplyFinal(t);
            return true;
        }
        ++t.loop;
        t.loopTime -= t.duration;
    }
    tween_detail::ApplyAt(t, t.loop, t.loopTime / t.duration);
    return false;
}

void TweenManager::CompleteTween(uint32_t index) {
    TweenSlot& t = tweens_[index];
    // Dead before its completion runs, so a kill from inside is a no-op; the record stays until recycling.
    MarkTweenDead(index);
    if (t.onComplete) Guarded([&] { t.onComplete(); }, "tween completion", &t);
}

// --- kills ---

void TweenManager::KillTween(const TweenHandle& h, bool complete) {
    TweenSlot* t = TweenAt(h);
    if (!t) return;
    if (complete && tween_detail::TargetAlive(*t)) {
        ++depth_;
        const bool ok = Guarded(
            [&] {
                if (!t->captured) tween_detail::CaptureStart(*t);
                tween_detail::ApplyFinal(*t);
            },
            "tween update", t);
        if (ok)
            CompleteTween(h.index_);
        else
            MarkTweenDead(h.index_);
        --depth_;
    } else {
        MarkTweenDead(h.index_);
    }
    ReleasePending();
}

void TweenManager::KillAll() {
    for (uint32_t i = 0; i < sequences_.Size(); ++i) MarkSequenceDead(i);
    for (uint32_t i = 0; i < tweens_.Size(); ++i) MarkTweenDead(i);
    ReleasePending();
}

void TweenManager::Kill(const Node* target) {
    if (!target) return;
    for (uint32_t i = 0; i < tweens_.Size(); ++i) {
        const TweenSlot& t = tweens_[i];
        if (t.alive && (t.target.Get() == target || (t.hasLink && t.link.Get() == target))) MarkTweenDead(i);
    }
    ReleasePending();
}

void TweenManager::Kill(const VolumeTarget* target) {
    if (!target) return;
    for (uint32_t i = 0; i < tweens_.Size(); ++i) {
        TweenSlot& t = tweens_[i];
        if (t.kind == TweenKind::Volume && t.volume == target) {
            MarkTweenDead(i);
            t.volume = nullptr;  // the target is going away; nothing may touch it again
        }
    }
    ReleasePending();
}

}  // namespace engine
