#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/tween_slots.h"

namespace engine {

// Runs a world's tweens and sequences in the world's tween phase (after updates and routines), using the
// world clock's delta (or its unscaled delta for tweens that ask for it). Tweens and sequences advance in
// the order they were created, so of two tweens on the same value the later one governs.
//
// The manager of a world is created on first use; the world owns it (it is one of the world's systems and
// its registry's tween service), so it lasts across scene loads and dies with its world, before the nodes.
// Handles from a dead world go inert.
//
// Callbacks (completions, sequence callbacks) may create, kill and complete tweens, this one included; the
// records of killed tweens are recycled only once no callback is running. An exception thrown by a callback
// is logged at error severity and the rest carries on.
class TweenManager final : public FrameSystem {
  public:
    explicit TweenManager(World& world);
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager of a world, created and registered in the world's tween phase on first use.
    static TweenManager& Of(World& world);
    // The manager of a world if it has one.
    static TweenManager* Find(const World& world);

    World& GetWorld() const { return world_; }
    enum class Frames { None, Animating, Running };
    void Tick(World& world) override;

    // Pre-allocates records for that many tweens and sequences; more still work, allocating as they come.
    void SetCapacity(int tweens, int sequences);
    void KillAll();
    // Kills, without completing, every tween whose target or link is this node.
    void Kill(const Node* target);
    void Kill(const VolumeTarget* target);
    // Live tweens (those inside sequences included) plus live sequences.
    int ActiveCount() const { return liveTweens_ + liveSequences_; }

    // --- used by Tweens and the handles ---
    TweenHandle CreateTween(tween_detail::TweenKind kind, float duration, tween_detail::TweenSlot*& slot);
    SequenceHandle CreateSequence();
    tween_detail::TweenSlot* TweenAt(const TweenHandle& h);
    tween_detail::SequenceSlot* SequenceAt(const SequenceHandle& h);
    // The manager a handle belongs to, or null once that manager is gone.
    static TweenManager* ById(uint32_t id);

    void KillTween(const TweenHandle& h, bool complete);
    void KillSequence(const SequenceHandle& h, bool complete);
    bool Place(const SequenceHandle& s, const TweenHandle& t, float at);
    void PlaceCallback(const SequenceHandle& s, float at, std::function<void()> callback);
    bool InnerIsPlaying(const tween_detail::TweenSlot& t) const;

  private:
    struct Runner {
        bool sequence = false;
        uint32_t index = tween_detail::kNoIndex;
        uint32_t generation = 0;
    };

    // Steps one runner in the tween phase; false when it is gone and its runner entry can be dropped.
    bool StepTween(uint32_t index, uint32_t generation);
    bool StepSequence(uint32_t index, uint32_t generation);
    // Moves a standalone tween on by dt; true when it has reached its end (the end value is applied).
    bool AdvanceTween(tween_detail::TweenSlot& t, float dt);
    void CompleteTween(uint32_t index);

    // sequence_player.cpp
    void AdvanceSequence(uint32_t index, double dt);
    bool PlayPass(uint32_t index, uint32_t generation, float to);
    bool EndPass(uint32_t index, uint32_t generation);
    // Sets an inner tween to its value at `local` seconds into its place on the timeline; true at its end.
    bool ApplyInner(tween_detail::TweenSlot& t, float local, int extraIncrements);
    tween_detail::TweenSlot* InnerAt(const tween_detail::SequenceItem& item);
    int ExtraIncrements(const tween_detail::SequenceSlot& s, const tween_detail::TweenSlot& t) const;

    // What frames a runner needs: none for tweens of nodes that are not drawn (an endless pulse on a
    // hidden label) with nothing to call back; those showing a visible step for tweens of nodes; every
    // one for what the world cannot see (values, volumes).
    Frames RunnerFrames(const Runner& r) const;
    // Seconds of the runner's own time until it next starts, ends or turns a motion (a tween's end or
    // a loop's, an item of a sequence starting or ending); negative for none.
    double NextTurn(const tween_detail::TweenSlot& t) const;
    double NextTurn(const tween_detail::SequenceSlot& s) const;

    void MarkTweenDead(uint32_t index);
    void MarkSequenceDead(uint32_t index);
    void ReleasePending();
    void AddRunner(Runner r);

    // Runs a user callback or getter/setter with recycling held off; logs what it throws. False if it threw.
    template <typename F>
    bool Guarded(F&& fn, std::string_view what, const tween_detail::TweenSlot* about);
    void ReportFailure(std::string_view what, std::string_view message, const tween_detail::TweenSlot* about);

    World& world_;
    uint32_t id_;
    tween_detail::SlotPool<tween_detail::TweenSlot> tweens_;
    tween_detail::SlotPool<tween_detail::SequenceSlot> sequences_;
    std::vector<Runner> runners_;  // creation order
    std::vector<Runner> pending_;  // killed, awaiting recycling
    int depth_ = 0;                // > 0 while the tween phase or a callback runs
    bool ticking_ = false;
    bool fresh_ = false;      // a runner was added since the last tween phase
    double nextTurn_ = -1.0;  // real seconds from the last tween phase to the next turn of a motion
    int liveTweens_ = 0;
    int liveSequences_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
};

template <typename F>
bool TweenManager::Guarded(F&& fn, std::string_view what, const tween_detail::TweenSlot* about) {
    ++depth_;
    bool ok = true;
    try {
        fn();
    } catch (const std::exception& e) {
        ReportFailure(what, e.what(), about);
        ok = false;
    } catch (...) {
        ReportFailure(what, "unknown exception", about);
        ok = false;
    }
    --depth_;
    return ok;
}

}  // namespace engine
