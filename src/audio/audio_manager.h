#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/component_singleton.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/object.h"
#include "engine/tween/tween_handle.h"

namespace engine {
class AudioClip;
class Node;
}  // namespace engine

namespace cubefill {

// A callback without arguments: the end-of-sound notice of the single channel.
using AudAction = std::function<void()>;

// Every sound of the game, on four channels:
//   background  one looping-music source;
//   single      one short sound at a time, a new one cuts the old; it may report its end;
//   multiple    a pool of sources for overlapping sounds, grown on demand;
//   world       sources attached to scene nodes, placed in 3D.
// The manager owns the sources and their priority, volume and mute settings. Pauses may fade out and
// unpauses fade in, over two seconds. Clips are loaded by the callers; PlayUIAudio loads its own through
// the resource cache.
//
// Its creation step does not run the singleton base's: the manager's node is not marked as kept across
// scene loads by it, and a second manager does not remove itself.
class AudioManager : public ComponentSingleton<AudioManager> {
  public:
    static constexpr float kFadeSeconds = 2.0f;
    // The music's channel volume: every effect sounds at least 12 dB louder than the music (the
    // effect's loudest 400 ms against the music's integrated loudness, K-weighted, as OpenAL mixes
    // them; tests/sounds). At 0.9 the shortest effects were only 4 dB over it.
    static constexpr float kMusicVolume = 0.3f;

    // Settings applied when the component is created.
    bool MuteDefault = false;
    int BackgroundPriorityDefault = 0;
    int SinglePriorityDefault = 10;
    int MultiplePriorityDefault = 20;
    int WorldPriorityDefault = 30;
    float BackgroundVolumeDefault = kMusicVolume;
    float SingleVolumeDefault = 1.0f;
    float MultipleVolumeDefault = 1.0f;
    float WorldVolumeDefault = 1.0f;

    // Whether the player wants sound: asked by PlayUIAudio before every sound. The player data sets it at
    // start-up to read its sound switch; left empty, sound counts as on.
    std::function<bool()> soundEnabled = [] { return true; };

    // Current settings. A setter applies a new value to every source of its channel; setting the value
    // already held (for volumes: one nearly equal to it) changes nothing. Volumes are kept within 0..1,
    // priorities within the platform's 0 (most important) .. 256.
    bool Mute() const { return _isMute; }
    void SetMute(bool mute);
    int BackgroundPriority() const { return _backgroundPriority; }
    void SetBackgroundPriority(int priority);
    int SinglePriority() const { return _singlePriority; }
    void SetSinglePriority(int priority);
    int MultiplePriority() const { return _multiplePriority; }
    void SetMultiplePriority(int priority);
    int WorldPriority() const { return _worldPriority; }
    void SetWorldPriority(int priority);
    float BackgroundVolume() const { return _backgroundVolume; }
    void SetBackgroundVolume(float volume);
    float SingleVolume() const { return _singleVolume; }
    void SetSingleVolume(float volume);
    float MultipleVolume() const { return _multipleVolume; }
    void SetMultipleVolume(float volume);
    float WorldVolume() const { return _worldVolume; }
    void SetWorldVolume(float volume);

    // speed is the playback pitch factor (1 = normal).
    void PlayBackgroundMusic(engine::AudioClip* clip, bool isLoop, float speed);
    // isGradual: fade out over kFadeSeconds, then pause with the channel volume restored.
    void PauseBackgroundMusic(bool isGradual);
    // isGradual: resume from silence and fade in to the channel volume over kFadeSeconds.
    void UnPauseBackgroundMusic(bool isGradual);
    void StopBackgroundMusic();

    // A non-empty audAction replaces the stored end-of-sound callback and arms the end detection; it runs
    // once, in the first frame the single source is found neither playing nor paused. Without one, a
    // callback still pending keeps waiting, now for this sound.
    void PlaySingleSound(engine::AudioClip* clip, bool isLoop, float speed, AudAction audAction = {});
    void PauseSingleSound(bool isGradual);
    void UnPauseSingleSound(bool isGradual);
    void StopSingleSound();
    // The game's short sounds: while sound is on, loads the clip at path through the resource cache and
    // plays it on the single channel, once, at speed 1. With sound off nothing is loaded or played.
    void PlayUIAudio(const std::string& path);

    // On the first multiple source not playing, or on a new one when all play.
    void PlayMultipleSound(engine::AudioClip* clip, bool isLoop, float speed);
    void StopMultipleSound(engine::AudioClip* clip);
    void StopAllMultipleSound();
    // Removes the multiple sources not playing, with their nodes.
    void ClearIdleMultipleAudioSource();

    // On a source attached to attachTarget itself, made on its first sound there.
    void PlayWorldSound(engine::Node* attachTarget, engine::AudioClip* clip, bool isLoop, float speed);
    // Nothing for a node that has no world source.
    void PauseWorldSound(engine::Node* attachTarget, bool isGradual);
    void UnPauseWorldSound(engine::Node* attachTarget, bool isGradual);
    void StopAllWorldSound();
    // Removes the world sources not playing; their nodes stay.
    void ClearIdleWorldAudioSource();

    // --- read access for the game's checks and tests ---
    engine::AudioSource* BackgroundSource() const { return _backgroundAudio.Get(); }
    engine::AudioSource* SingleSource() const { return _singleAudio.Get(); }
    // The live multiple sources, in pool order.
    std::vector<engine::AudioSource*> MultipleSources() const;
    // The live world source on that node, or null.
    engine::AudioSource* WorldSource(engine::Node* attachTarget) const;
    size_t WorldSourceCount() const;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    engine::AudioSource* CreateAudioSource(const std::string& name, int priority, float volume, float speed,
                                           float spatialBlend);
    // Stops the source if it plays, then plays the clip with the loop flag and pitch on it. The channel
    // volume is named by its member so that a fade ending later restores the value current then.
    void PlayOn(engine::AudioSource* source, engine::AudioClip* clip, bool isLoop, float speed,
                float AudioManager::*channelVolume);
    void PauseSource(engine::AudioSource* source, bool isGradual, float AudioManager::*channelVolume);
    void UnPauseSource(engine::AudioSource* source, bool isGradual, float AudioManager::*channelVolume);
    void StopSource(engine::AudioSource* source, float AudioManager::*channelVolume);
    // Ends a fade still running on the source; restore puts the channel volume back on it.
    void CancelFade(engine::AudioSource* source, bool restore, float AudioManager::*channelVolume);
    // Every live world source; entries whose node or source is gone are dropped first.
    std::vector<engine::AudioSource*> LiveWorldSources();

    engine::Ref<engine::AudioSource> _backgroundAudio;
    engine::Ref<engine::AudioSource> _singleAudio;
    std::vector<engine::Ref<engine::AudioSource>> _multipleAudios;
    std::map<engine::Node*, engine::Ref<engine::AudioSource>> _worldAudios;

    bool _isMute = false;
    int _backgroundPriority = 0;
    int _singlePriority = 10;
    int _multiplePriority = 20;
    int _worldPriority = 30;
    float _backgroundVolume = kMusicVolume;
    float _singleVolume = 1.0f;
    float _multipleVolume = 1.0f;
    float _worldVolume = 1.0f;

    AudAction _singleSoundEndOfPlayEvent;
    bool _singleSoundPlayDetector = false;
    // A paused single sound has not ended: the end detection waits while this is set.
    bool _singlePaused = false;
    // Fades still running, by source: a later play, stop, pause or unpause of that source ends its fade, so
    // an old fade-out never pauses a sound started after it.
    std::unordered_map<const engine::AudioSource*, engine::TweenHandle> _fades;
};

}  // namespace cubefill
