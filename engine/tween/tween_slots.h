#pragma once

// The tween system's pool records and the per-kind value code. Internal to engine/tween.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/shake.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/volume_target.h"

namespace engine::tween_detail {

// Frame deltas are floats; sixty of 1/60 s add up to a hair under or over 1 s. Ends within this margin
// count as reached, so a 1 s tween at 60 fps always takes exactly 60 frames.
inline constexpr float kTimeEpsilon = 1e-4f;
inline constexpr uint32_t kNoIndex = std::numeric_limits<uint32_t>::max();

enum class TweenKind : uint8_t {
    Move,
    LocalMove,
    MoveAxis,
    LocalMoveAxis,
    Scale,
    Rotate,
    LocalRotate,
    ShakeRotation,
    Volume,
    Float,
    Vec3,
    Vec4,
};

struct TweenSlot {
    uint32_t generation = 1;  // never 0, which marks a default handle
    bool alive = false;
    TweenKind kind = TweenKind::Float;
    uint8_t axis = 0;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    bool paused = false;
    bool seen = false;      // has had its first tween phase
    bool captured = false;  // start values taken
    bool unscaled = false;
    bool hasLink = false;

    int loops = 1;  // -1: endless
    int loop = 0;   // loops completed
    float duration = 0;
    float delay = 0;
    float delayLeft = 0;
    float loopTime = 0;  // time into the current loop

    Ref<Node> target;
    Ref<Node> link;
    VolumeTarget* volume = nullptr;

    // Vector and scalar kinds use start/end (scalars in x); rotations use qStart/qEnd.
    glm::vec4 start{0};
    glm::vec4 end{0};
    glm::quat qStart{1, 0, 0, 0};
    glm::quat qEnd{1, 0, 0, 0};
    ShakePattern shake;

    uint32_t sequence = kNoIndex;  // the sequence that drives it, if any
    uint32_t sequenceGeneration = 0;

    std::function<void()> onComplete;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<glm::vec3()> getVec3;
    std::function<void(const glm::vec3&)> setVec3;
    std::function<glm::vec4()> getVec4;
    std::function<void(const glm::vec4&)> setVec4;
};

struct SequenceItem {
    float at = 0;
    uint32_t tween = kNoIndex;  // kNoIndex for a callback
    uint32_t generation = 0;
    bool done = false;  // finished (or fired) in the current loop
    std::function<void()> callback;
};

struct SequenceSlot {
    uint32_t generation = 1;
    bool alive = false;
    bool paused = false;
    bool seen = false;  // has had its first tween phase; the timeline is fixed from then on
    bool unscaled = false;
    bool advancing = false;  // inside its own advance (a callback of it is running)
    bool finishing = false;  // Kill(true) asked: play to the end at once
    bool forward = true;

    int loops = 1;
    LoopType loopType = LoopType::Restart;
    int loop = 0;       // loops completed
    int increment = 0;  // Incremental loops: how many times the timeline's change has been added
    float duration = 0;
    float lastStart = 0;   // where Join places a tween
    float pos = 0;         // playhead within the current loop
    float frameRate = 0;   // > 0: the playhead moves in steps of 1 / frameRate seconds
    double unstepped = 0;  // time gone by since the last step

    std::vector<SequenceItem> items;  // sorted by time; equal times keep the order they were placed in
    std::function<void()> onComplete;
};

// Slots in fixed chunks, so a slot never moves while a callback runs, and a free list.
template <typename T>
class SlotPool {
  public:
    static constexpr uint32_t kChunk = 64;

    T& operator[](uint32_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](uint32_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    uint32_t Size() const { return size_; }

    uint32_t Acquire() {
        if (free_.empty()) Grow();
        uint32_t i = free_.back();
        free_.pop_back();
        return i;
    }
    void Release(uint32_t i) { free_.push_back(i); }
    void Reserve(uint32_t count) {
        while (size_ < count) Grow();
    }

  private:
    void Grow() {
        chunks_.push_back(std::make_unique<T[]>(kChunk));
        size_ += kChunk;
        free_.reserve(size_);
        for (uint32_t i = 0; i < kChunk; ++i) free_.push_back(size_ - 1 - i);
    }

    std::vector<std::unique_ptr<T[]>> chunks_;
    std::vector<uint32_t> free_;
    uint32_t size_ = 0;
};

// False once the node (or link, or volume target) the tween works on is gone.
bool TargetAlive(const TweenSlot& t);
// Reads the start values from the target. Getters of Tweens::To may throw.
void CaptureStart(TweenSlot& t);
// Sets the value of loop `loop` at progress t in [0, 1], plus `extraIncrements` times the tween's change
// (Incremental loops of a sequence). Setters of Tweens::To may throw.
void ApplyAt(TweenSlot& t, int loop, float progress, int extraIncrements = 0);
// The value at the very end: of the last loop, or of the current one when endless.
void ApplyFinal(TweenSlot& t, int extraIncrements = 0);
// How many times the tween's change one whole play adds (Incremental sequences).
int NetIncrements(const TweenSlot& t);
// Length on a sequence's timeline: delay plus every loop (an endless tween counts once).
float Span(const TweenSlot& t);

}  // namespace engine::tween_detail
