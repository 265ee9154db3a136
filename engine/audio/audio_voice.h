#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/scene/object.h"

namespace engine {

class AudioClip;
class AudioSource;
class VoiceStream;

// How a voice sounds; the source works it out from its settings.
struct VoiceSettings {
    float gain = 1.0f;  // volume times the one-shot scale; 0 when muted
    float pitch = 1.0f;
    bool loop = false;
    float spatialBlend = 0.0f;  // 0 flat, 1 fully placed at position
    glm::vec3 position{0.0f};   // world position of the source's node
};

// One clip playing on a source: its main clip or one of its one-shots. It holds one of the device's voice
// slots while it plays or is paused. On an OpenAL device it drives an OpenAL source; on the null device it
// keeps the playback position itself, moving it on by the frame's unscaled delta times the pitch, as a real
// device ignores the game's time scale. A streamed clip plays through a VoiceStream of its own on an OpenAL
// device, refilled as the voice is synced.
class AudioVoice {
  public:
    explicit AudioVoice(const AudioSource* owner);
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Whether a clip can be played at all: at least one sample frame, mono or stereo.
    static bool CheckPlayable(const AudioClip* clip, std::string* why);

    // Plays the clip from its start. False, with *why set, when the clip cannot be played or every voice is
    // taken by sounds at least as important.
    bool Start(AudioClip* clip, const VoiceSettings& settings, std::string* why);
    void Pause();
    void Resume();
    void Stop();
    // Applies gain, pitch, loop and placement at once.
    void Apply(const VoiceSettings& settings);
    // Brings the playback up to the current frame: the simulated position moves on, a sound that has ended
    // (or whose clip was destroyed) stops and lets its slot go. Reading the state calls it.
    void Sync();
    // The device takes the slot back: a more important sound needs it, or the device closes.
    void Evict();
    // Queues the next part of a streamed clip in the buffers it has played (Sync does too); the loopback
    // device calls it as it mixes, as the game's frames would while a real device plays.
    void FeedStream();

    bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }
    // Seconds into the clip; 0 when stopped.
    float Time() const;
    AudioClip* Clip() const;
    int Priority() const;

  private:
    enum class State { Stopped, Playing, Paused };

    void ApplyToSource(const VoiceSettings& settings) const;
    void Release();
    int64_t CurrentFrame() const;

    const AudioSource* owner_;
    Ref<AudioClip> clip_;
    State state_ = State::Stopped;
    bool hasSlot_ = false;
    unsigned source_ = 0;  // OpenAL source; 0 on the null device
    double position_ = 0;  // simulated seconds into the clip
    double length_ = 0;
    float pitch_ = 1.0f;
    bool loop_ = false;
    int64_t syncedFrame_ = 0;
    std::unique_ptr<VoiceStream> stream_;  // a streamed clip on an OpenAL device
};

}  // namespace engine
