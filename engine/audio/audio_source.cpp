/*
 * Turns a component's settings into playing voices: one for the main clip and one for each
 * one-shot. Numeric setters clamp what they store, and the ones that change the sound push it to
 * the voices through SettingsFor. A voice learns that its sound has ended only when synced, so the
 * state queries and the frame update sync first. Playback starts only while the source is active
 * and enabled; disabling or destroying it stops everything.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/asset.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// std::clamp would pass NaN through, as every comparison with it is false. Here it becomes the
// lower bound, so a NaN volume is silence.
float Clamped(float value, float lo, float hi) {
    return std::isnan(value) ? lo : std::clamp(value, lo, hi);
}

}  // namespace

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() = default;

AudioClip* AudioSource::Clip() const {
    return clip_.Get();
}

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the same clip again must not cut it off. A different one stops only the main voice;
    // one-shots play on.
    if (clip_.Get() == clip) return;
    main_.Stop();
    clip_ = clip;
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    ApplyAll();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = Clamped(pitch, 0.0f, kMaxPitch);
    ApplyAll();
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamped(volume, 0.0f, 1.0f);
    ApplyAll();
}

void AudioSource::SetPriority(int priority) {
    // Nothing is pushed to the voices here: AudioVoice::Priority reads the value from its owner
    // when asked.
    priority_ = std::clamp(priority, kHighestPriority, kLowestPriority);
}

void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = Clamped(blend, 0.0f, 1.0f);
    ApplyAll();
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyAll();
}

VoiceSettings AudioSource::SettingsFor(float volumeScale, bool loop) const {
    VoiceSettings s;
    // Volume 0.5 with scale 0.5 gives gain 0.25. Muting changes the gain alone, so playback keeps
    // moving.
    s.gain = mute_ ? 0.0f : std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
    s.pitch = pitch_;
    s.loop = loop;
    s.spatialBlend = spatialBlend_;
    if (GetNode()) s.position = GetNode()->Position();
    return s;
}

void AudioSource::ApplyAll() {
    main_.Apply(SettingsFor(1.0f, loop_));
    for (auto& shot : oneShots_) shot.voice->Apply(SettingsFor(shot.volumeScale, false));
}

void AudioSource::SyncAll() const {
    main_.Sync();
    for (auto& shot : oneShots_) shot.voice->Sync();
    // Paused one-shots stay for UnPause. The sync above must come first, or ended ones would still
    // count as playing.
    std::erase_if(oneShots_,
                  [](const OneShot& shot) { return !shot.voice->IsPlaying() && !shot.voice->IsPaused(); });
}

bool AudioSource::CheckCanPlay() const {
    if (IsActiveAndEnabled()) return true;
    // Nothing would move an inactive source's playback on, so it would never end.
    Log::Warning("Can not play a disabled audio source", GetNode() ? GetNode()->Path() : TypeName());
    return false;
}

void AudioSource::Play() {
    if (!CheckCanPlay()) return;
    std::string why;
    if (!main_.Start(clip_.Get(), SettingsFor(1.0f, loop_), &why))
        Log::Warning("AudioSource did not play: " + why, GetNode()->Path());
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!CheckCanPlay()) return;
    // The device is handed the voice's address, so the voice lives on the heap and stays put when
    // oneShots_ grows.
    OneShot shot{std::make_unique<AudioVoice>(this), Clamped(volumeScale, 0.0f, 1.0f)};
    std::string why;
    if (!shot.voice->Start(clip, SettingsFor(shot.volumeScale, false), &why)) {
        Log::Warning("AudioSource did not play a one-shot: " + why, GetNode()->Path());
        return;
    }
    oneShots_.push_back(std::move(shot));
}

void AudioSource::Pause() {
    main_.Pause();
    for (auto& shot : oneShots_) shot.voice->Pause();
}

void AudioSource::UnPause() {
    main_.Resume();
    for (auto& shot : oneShots_) shot.voice->Resume();
}

void AudioSource::Stop() {
    main_.Stop();
    // Destroying a voice stops it and gives its slot back.
    oneShots_.clear();
}

bool AudioSource::IsPlaying() const {
    SyncAll();
    if (main_.IsPlaying()) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](const OneShot& shot) { return shot.voice->IsPlaying(); });
}

float AudioSource::Time() const {
    main_.Sync();
    return main_.Time();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::Update() {
    AudioDevice::Get().OnFrame(GetWorld());
    SyncAll();
    // Placed sounds follow their node (and a part-placed one the listener too).
    if (spatialBlend_ > 0.0f) ApplyAll();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
