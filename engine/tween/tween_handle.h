#pragma once

#include <cstdint>
#include <functional>

#include "engine/tween/ease.h"

namespace engine {

class Node;
class TweenManager;
namespace tween_detail {
struct TweenSlot;
struct SequenceSlot;
}  // namespace tween_detail

// How a looping tween or sequence plays its loops after the first.
enum class LoopType {
    Restart,      // every loop starts again from the start values captured the first time
    Yoyo,         // every other loop plays backwards
    Incremental,  // every loop goes on from where the previous one ended by the same change
};

// A value handle to one tween: the tween's pool slot and that slot's generation. Once the tween has
// completed or been killed, and after its slot has been reused, the handle reads as inactive and every call
// on it is a harmless no-op. Copies refer to the same tween.
class TweenHandle {
  public:
    TweenHandle() = default;

    TweenHandle& SetEase(Ease ease);
    // Seconds to wait before the start values are captured and the tween starts.
    TweenHandle& SetDelay(float seconds);
    // loops: number of times to play, -1 for endless (an endless tween never completes). 0 means 1.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Runs once, in the tween phase of the frame the tween ends (per loop of its sequence, in a sequence).
    TweenHandle& OnComplete(std::function<void()> callback);
    // Advance by the unscaled frame delta, so the tween runs on while the game's time scale is 0.
    TweenHandle& SetUnscaledTime(bool unscaled);
    // Ties the tween to a node: it is killed silently once the node is destroyed, and Tweens::Kill(node)
    // kills it. Meant for Tweens::To, whose getter and setter usually point into a node's components.
    TweenHandle& SetLink(Node* node);

    // Pause and Play do nothing on a tween placed in a sequence: the sequence drives it.
    void Pause();
    void Play();
    // complete: jump to the end (the end of the current loop for endless loops) and run the completion.
    // A killed tween of a sequence leaves the sequence, which goes on without it.
    void Kill(bool complete = false);

    bool IsActive() const;
    bool IsPlaying() const;
    // One loop, without the delay.
    float Duration() const;
    // Time played since the start, delay excluded, over all loops.
    float Elapsed() const;

    bool operator==(const TweenHandle&) const = default;

  private:
    friend class TweenManager;
    TweenHandle(uint32_t manager, uint32_t index, uint32_t generation)
        : manager_(manager), index_(index), generation_(generation) {}
    tween_detail::TweenSlot* Slot() const;

    uint32_t manager_ = 0;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A value handle to one sequence of tweens and callbacks on a shared timeline. Build it in the frame it is
// created: once it has started playing (its first tween phase) its timeline no longer changes. Set a tween's
// delay and loops before placing it: its place on the timeline is fixed when it is placed.
class SequenceHandle {
  public:
    SequenceHandle() = default;

    // At the end of the timeline so far.
    SequenceHandle& Append(TweenHandle tween);
    // At an absolute time of the timeline.
    SequenceHandle& Insert(float atTime, TweenHandle tween);
    // At the start time of the tween placed last by Append, Insert or Join (0 when none was).
    SequenceHandle& Join(TweenHandle tween);
    SequenceHandle& AppendInterval(float seconds);
    SequenceHandle& AppendCallback(std::function<void()> callback);
    SequenceHandle& InsertCallback(float atTime, std::function<void()> callback);
    SequenceHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Runs after the completions of the last loop's inner tweens.
    SequenceHandle& OnComplete(std::function<void()> callback);
    SequenceHandle& SetUnscaledTime(bool unscaled);
    // Moves the timeline on in steps of 1 / perSecond seconds (its values change that often, and the
    // loop can sleep between steps); 0, the default, moves it every frame. For motion that needs no
    // more, such as a hand showing a gesture.
    SequenceHandle& SetFrameRate(float perSecond);

    void Pause();
    void Play();
    // complete: play the rest at once (to the end of the current loop for endless loops), running the
    // callbacks and completions passed on the way, then the sequence's completion.
    void Kill(bool complete = false);

    bool IsActive() const;
    bool IsPlaying() const;
    // One loop of the timeline.
    float Duration() const;
    // Time played since the start, over all loops.
    float Elapsed() const;

    bool operator==(const SequenceHandle&) const = default;

  private:
    friend class TweenManager;
    SequenceHandle(uint32_t manager, uint32_t index, uint32_t generation)
        : manager_(manager), index_(index), generation_(generation) {}
    tween_detail::SequenceSlot* Slot() const;

    uint32_t manager_ = 0;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
