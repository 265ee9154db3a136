#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_voice.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tween/volume_target.h"

namespace engine {

class AudioClip;

// Plays audio clips from its node. Settings that reach the device at once (clip, loop, pitch, volume,
// priority, spatial blend, mute) have setters; playOnAwake is read when the source becomes active.
//
// Playing state, the same on every kind of device (see AudioDevice):
//   Play          starts the clip from its beginning (a paused clip too);
//   Pause         holds the position; a paused source does not count as playing;
//   UnPause       goes on from there; nothing when not paused;
//   Stop          ends the clip and every one-shot;
//   a clip that does not loop ends after its length divided by the pitch in real (unscaled) seconds; a
//   looping one never ends; destroying the clip's asset ends it too.
// Disabling the source, or its node, stops it; enabling it again plays the clip when playOnAwake is set.
class AudioSource : public Component, public VolumeTarget {
  public:
    static constexpr float kMaxPitch = 10.0f;
    static constexpr int kHighestPriority = 0;
    static constexpr int kLowestPriority = 256;
    static constexpr int kDefaultPriority = 128;

    AudioSource();
    ~AudioSource() override;

    bool playOnAwake = true;

    AudioClip* Clip() const;
    // Changing the clip stops the one playing.
    void SetClip(AudioClip* clip);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    // Playback speed factor (1 = normal; 2 = twice as fast and an octave higher), 0..kMaxPitch.
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    // 0..1.
    float GetVolume() const override { return volume_; }
    void SetVolume(float volume) override;
    // 0 (most important) .. 256; decides which sound gives way when every voice is taken.
    int Priority() const { return priority_; }
    void SetPriority(int priority);
    // 0 = flat (heard the same wherever the listener is), 1 = fully placed at the node's world position.
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);
    // A muted source goes on playing without being heard.
    bool Mute() const { return mute_; }
    void SetMute(bool mute);

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Plays a clip over whatever plays already, at volume times volumeScale, not looping; the source's
    // clip stays as it is. Pause, UnPause, Stop, pitch, volume and mute act on one-shots too.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

    // True while the clip or a one-shot plays (not while paused).
    bool IsPlaying() const;
    // Seconds into the clip; 0 when stopped.
    float Time() const;

  protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct OneShot {
        std::unique_ptr<AudioVoice> voice;
        float volumeScale = 1.0f;
    };

    VoiceSettings SettingsFor(float volumeScale, bool loop) const;
    void ApplyAll();
    // Brings every voice up to the current frame and forgets one-shots that ended.
    void SyncAll() const;
    bool CheckCanPlay() const;

    Ref<AudioClip> clip_;
    bool loop_ = false;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    int priority_ = kDefaultPriority;
    float spatialBlend_ = 0.0f;
    bool mute_ = false;
    // Reading the playing state brings the voices up to date, so they change under const.
    mutable AudioVoice main_{this};
    mutable std::vector<OneShot> oneShots_;
};

}  // namespace engine
