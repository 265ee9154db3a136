/*
 * Plays sound on four channels: one background source, one single source whose end can trigger a
 * callback, a reusable pool for overlapping sounds, and one source per node for sounds in the
 * world. The channels' play, pause, unpause and stop calls end in PlayOn, PauseSource,
 * UnPauseSource and StopSource, which take the channel's volume as a pointer to member. These four
 * share _fades, the fades in progress by source, and cancel the old fade before acting. The play
 * and pause calls also keep the flags from which Update, polling each frame, tells that the single
 * sound has ended.
 */
#include "audio/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "resources/resource_manager.h"

namespace cubefill {

using engine::AudioClip;
using engine::AudioSource;

namespace {

// The platform's float near-equality: a relative tolerance of 1e-6, and a tiny absolute one near zero.
bool Approximately(float a, float b) {
    // The absolute term is what makes two zeros equal: the relative one is then 0, and 0 < 0 is
    // false. Around 0.5 the tolerance is 5e-7, so 0.5 and 0.5000001 count as the same volume.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                       std::numeric_limits<float>::denorm_min() * 8);
}

// True when the (clamped) value differs from the stored one, which then takes it.
bool StorePriority(int& stored, int value) {
    // Clamped before the comparison, so repeating an out-of-range value is seen as no change.
    value = std::clamp(value, AudioSource::kHighestPriority, AudioSource::kLowestPriority);
    if (value == stored) return false;
    stored = value;
    return true;
}

bool StoreVolume(float& stored, float value) {
    // Must come before the clamp, which lets NaN through because every comparison with it is
    // false.
    if (std::isnan(value)) {
        engine::Log::Warning("AudioManager: ignored a volume that is not a number");
        return false;
    }
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared after the clamp: 1.5 on a channel already at 1.0 becomes 1.0 and returns false, so
    // the caller leaves its sources alone.
    if (Approximately(stored, value)) return false;
    stored = value;
    return true;
}

}  // namespace

// --- creation ---

void AudioManager::Awake() {
    // The singleton base's creation step is left out on purpose: the manager lives on the root node, which
    // start-up keeps across loads itself.
    _backgroundAudio =
        CreateAudioSource("BackgroundAudio", BackgroundPriorityDefault, BackgroundVolumeDefault, 1.0f, 0.0f);
    _singleAudio = CreateAudioSource("SingleAudio", SinglePriorityDefault, SingleVolumeDefault, 1.0f, 0.0f);
    // The setters run after the two sources exist, so a default that differs from the stored field
    // also reaches them.
    SetMute(MuteDefault);
    SetBackgroundPriority(BackgroundPriorityDefault);
    SetSinglePriority(SinglePriorityDefault);
    SetMultiplePriority(MultiplePriorityDefault);
    SetWorldPriority(WorldPriorityDefault);
    SetBackgroundVolume(BackgroundVolumeDefault);
    SetSingleVolume(SingleVolumeDefault);
    SetMultipleVolume(MultipleVolumeDefault);
    SetWorldVolume(WorldVolumeDefault);
}

// A sound begun between Awake and Start is cut off here.
void AudioManager::Start() {
    StopBackgroundMusic();
    StopSingleSound();
    StopAllMultipleSound();
    StopAllWorldSound();
}

void AudioManager::Update() {
    // A paused source does not report playing, so without _singlePaused a pause would be taken for
    // the end of the sound.
    if (!_singleSoundPlayDetector || _singlePaused) return;
    AudioSource* single = _singleAudio.Get();
    // A stopped or destroyed source counts as ended too, so the callback runs in those cases as
    // well.
    if (single && single->IsPlaying()) return;
    // Cleared before the callback runs; cleared afterwards, it would wipe out the detector armed
    // by a sound the callback starts.
    _singleSoundPlayDetector = false;
    // A copy: the callback may play another single sound, which replaces the stored one.
    if (AudAction action = _singleSoundEndOfPlayEvent) action();
}

AudioSource* AudioManager::CreateAudioSource(const std::string& name, int priority, float volume, float speed,
                                             float spatialBlend) {
    engine::Node* node = GetWorld().CreateNode(name);
    node->SetParent(GetNode(), true);
    // The local transform is reset after parenting, which puts the source exactly at the manager's
    // node.
    node->SetLocalPosition(glm::vec3(0.0f));
    node->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    node->SetLocalScale(glm::vec3(1.0f));
    auto* source = node->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->SetPriority(priority);
    source->SetVolume(volume);
    source->SetPitch(speed);
    source->SetSpatialBlend(spatialBlend);
    // A source created while the manager is muted must start muted, since SetMute returns early
    // when the value does not change.
    source->SetMute(_isMute);
    return source;
}

// --- settings ---

void AudioManager::SetMute(bool mute) {
    if (mute == _isMute) return;
    _isMute = mute;
    if (AudioSource* s = BackgroundSource()) s->SetMute(mute);
    if (AudioSource* s = SingleSource()) s->SetMute(mute);
    for (AudioSource* s : MultipleSources()) s->SetMute(mute);
    for (AudioSource* s : LiveWorldSources()) s->SetMute(mute);
}

void AudioManager::SetBackgroundPriority(int priority) {
    if (!StorePriority(_backgroundPriority, priority)) return;
    if (AudioSource* s = BackgroundSource()) s->SetPriority(_backgroundPriority);
}

void AudioManager::SetSinglePriority(int priority) {
    if (!StorePriority(_singlePriority, priority)) return;
    if (AudioSource* s = SingleSource()) s->SetPriority(_singlePriority);
}

void AudioManager::SetMultiplePriority(int priority) {
    if (!StorePriority(_multiplePriority, priority)) return;
    // Only the sources alive now are updated here; those created later take the stored priority in
    // PlayMultipleSound.
    for (AudioSource* s : MultipleSources()) s->SetPriority(_multiplePriority);
}

void AudioManager::SetWorldPriority(int priority) {
    if (!StorePriority(_worldPriority, priority)) return;
    for (AudioSource* s : LiveWorldSources()) s->SetPriority(_worldPriority);
}

void AudioManager::SetBackgroundVolume(float volume) {
    if (!StoreVolume(_backgroundVolume, volume)) return;
    if (AudioSource* s = BackgroundSource()) s->SetVolume(_backgroundVolume);
}

void AudioManager::SetSingleVolume(float volume) {
    if (!StoreVolume(_singleVolume, volume)) return;
    if (AudioSource* s = SingleSource()) s->SetVolume(_singleVolume);
}

void AudioManager::SetMultipleVolume(float volume) {
    if (!StoreVolume(_multipleVolume, volume)) return;
    for (AudioSource* s : MultipleSources()) s->SetVolume(_multipleVolume);
}

void AudioManager::SetWorldVolume(float volume) {
    if (!StoreVolume(_worldVolume, volume)) return;
    for (AudioSource* s : LiveWorldSources()) s->SetVolume(_worldVolume);
}

// --- shared source operations ---

void AudioManager::PlayOn(AudioSource* source, AudioClip* clip, bool isLoop, float speed,
                          float AudioManager::*channelVolume) {
    if (!source) return;
    // Restoring the volume lets the new clip start at the channel's level and not somewhere inside
    // the old fade.
    CancelFade(source, true, channelVolume);
    // Unconditionally: a paused source does not count as playing but must not linger either.
    source->Stop();
    source->SetClip(clip);
    source->SetLoop(isLoop);
    source->SetPitch(speed);
    source->Play();
}

void AudioManager::PauseSource(AudioSource* source, bool isGradual, float AudioManager::*channelVolume) {
    if (!source) return;
    if (!isGradual) {
        CancelFade(source, true, channelVolume);
        // Read before Pause, after which the source no longer reports playing. The flag is set
        // only for a sound that was really playing: pausing one that has just ended must not hold
        // back its end callback in Update.
        const bool wasPlaying = source->IsPlaying();
        source->Pause();
        if (wasPlaying && source == SingleSource()) _singlePaused = true;
        return;
    }
    // A fade-in still running hands over at its current level.
    CancelFade(source, false, channelVolume);
    // The fade may finish after the manager or the source is gone, so the callback holds
    // references it can test instead of raw pointers.
    engine::Ref<AudioManager> self(this);
    engine::Ref<AudioSource> target(source);
    _fades[source] =
        engine::Tweens::AudioVolume(source, 0.0f, kFadeSeconds).OnComplete([self, target, channelVolume] {
            AudioSource* s = target.Get();
            AudioManager* manager = self.Get();
            if (!s) return;
            const bool wasPlaying = s->IsPlaying();
            if (manager) {
                manager->_fades.erase(s);
                // The fade ended at 0, so the channel volume is put back now; otherwise the sound
                // would stay silent when it is resumed or the source is reused.
                s->SetVolume(manager->*channelVolume);
                if (wasPlaying && s == manager->SingleSource()) manager->_singlePaused = true;
            }
            s->Pause();
        });
}

void AudioManager::UnPauseSource(AudioSource* source, bool isGradual, float AudioManager::*channelVolume) {
    if (!source) return;
    CancelFade(source, true, channelVolume);
    source->UnPause();
    // Lets Update watch for the end of the sound again, before any fade-in has finished.
    if (source == SingleSource()) _singlePaused = false;
    if (!isGradual) return;
    // The fade-in climbs from 0 to the channel volume as it is now. With a volume of 0.8 it aims
    // at 0.8; if the volume is set to 0.5 on the way, the completion step settles on 0.5.
    source->SetVolume(0.0f);
    engine::Ref<AudioManager> self(this);
    engine::Ref<AudioSource> target(source);
    _fades[source] = engine::Tweens::AudioVolume(source, this->*channelVolume, kFadeSeconds)
                         .OnComplete([self, target, channelVolume] {
                             AudioSource* s = target.Get();
                             AudioManager* manager = self.Get();
                             if (!s || !manager) return;
                             manager->_fades.erase(s);
                             // The channel volume may have changed during the fade.
                             s->SetVolume(manager->*channelVolume);
                         });
}

void AudioManager::StopSource(AudioSource* source, float AudioManager::*channelVolume) {
    if (!source) return;
    CancelFade(source, true, channelVolume);
    // Paused sources too: otherwise a later unpause would bring a stopped sound back.
    source->Stop();
    // With the flag cleared, Update sees the stopped sound as ended and not as paused.
    if (source == SingleSource()) _singlePaused = false;
}

void AudioManager::CancelFade(AudioSource* source, bool restore, float AudioManager::*channelVolume) {
    auto it = _fades.find(source);
    if (it == _fades.end()) return;
    // Read before Kill ends the tween. The volume is put back only if the fade was still running;
    // a caller passing restore as false takes over at the level reached so far, as a gradual pause
    // does.
    const bool running = it->second.IsActive();
    it->second.Kill();
    _fades.erase(it);
    if (running && restore) source->SetVolume(this->*channelVolume);
}

// --- background channel ---

void AudioManager::PlayBackgroundMusic(AudioClip* clip, bool isLoop, float speed) {
    PlayOn(BackgroundSource(), clip, isLoop, speed, &AudioManager::_backgroundVolume);
}

void AudioManager::PauseBackgroundMusic(bool isGradual) {
    PauseSource(BackgroundSource(), isGradual, &AudioManager::_backgroundVolume);
}

void AudioManager::UnPauseBackgroundMusic(bool isGradual) {
    UnPauseSource(BackgroundSource(), isGradual, &AudioManager::_backgroundVolume);
}

void AudioManager::StopBackgroundMusic() {
    StopSource(BackgroundSource(), &AudioManager::_backgroundVolume);
}

// --- single channel ---

void AudioManager::PlaySingleSound(AudioClip* clip, bool isLoop, float speed, AudAction audAction) {
    PlayOn(SingleSource(), clip, isLoop, speed, &AudioManager::_singleVolume);
    // PlayOn does not touch this flag. Left set by an earlier pause, it would keep Update from
    // ever noticing the end of the new sound.
    _singlePaused = false;
    if (audAction) {
        _singleSoundEndOfPlayEvent = std::move(audAction);
        _singleSoundPlayDetector = true;
    }
}

void AudioManager::PauseSingleSound(bool isGradual) {
    PauseSource(SingleSource(), isGradual, &AudioManager::_singleVolume);
}

void AudioManager::UnPauseSingleSound(bool isGradual) {
    // Fades in like the other channels, so that isGradual means the same everywhere.
    UnPauseSource(SingleSource(), isGradual, &AudioManager::_singleVolume);
}

void AudioManager::StopSingleSound() {
    StopSource(SingleSource(), &AudioManager::_singleVolume);
}

void AudioManager::PlayUIAudio(const std::string& path) {
    // With no soundEnabled function installed, sound counts as enabled.
    if (soundEnabled && !soundEnabled()) return;
    auto* clip = ResourceManager::Instance()->LoadResource<AudioClip>(path);
    // The cache has logged why; the sound still playing is left alone.
    if (!clip) return;
    PlaySingleSound(clip, false, 1.0f);
}

// --- multiple channel ---

std::vector<AudioSource*> AudioManager::MultipleSources() const {
    // Returns a separate list of the live sources, so callers can work through it without testing
    // for destroyed ones.
    std::vector<AudioSource*> live;
    for (const auto& ref : _multipleAudios)
        if (AudioSource* s = ref.Get()) live.push_back(s);
    return live;
}

void AudioManager::PlayMultipleSound(AudioClip* clip, bool isLoop, float speed) {
    // Dead references go first, because the loop below uses each one without a check.
    std::erase_if(_multipleAudios, [](const engine::Ref<AudioSource>& ref) { return !ref; });
    AudioSource* target = nullptr;
    // Takes the first idle source and creates one only when all are busy. Three overlapping sounds
    // thus leave three sources, and a fourth started after one of them has ended adds none.
    for (const auto& ref : _multipleAudios) {
        if (!ref->IsPlaying()) {
            target = ref.Get();
            break;
        }
    }
    if (!target) {
        target = CreateAudioSource("MultipleAudio", _multiplePriority, _multipleVolume, 1.0f, 0.0f);
        _multipleAudios.push_back(target);
    }
    PlayOn(target, clip, isLoop, speed, &AudioManager::_multipleVolume);
}

void AudioManager::StopMultipleSound(AudioClip* clip) {
    // Clips are matched by pointer, and every source playing the same clip is stopped.
    for (AudioSource* s : MultipleSources())
        if (s->Clip() == clip) StopSource(s, &AudioManager::_multipleVolume);
}

void AudioManager::StopAllMultipleSound() {
    for (AudioSource* s : MultipleSources()) StopSource(s, &AudioManager::_multipleVolume);
}

void AudioManager::ClearIdleMultipleAudioSource() {
    std::erase_if(_multipleAudios, [this](const engine::Ref<AudioSource>& ref) {
        AudioSource* s = ref.Get();
        if (!s) return true;
        if (s->IsPlaying()) return false;
        // _fades is keyed by address, so the entry must go with the source; a new source at the
        // same address would otherwise find a fade that is not its own.
        _fades.erase(s);
        // The whole node goes, as CreateAudioSource made it for this source alone.
        s->GetNode()->Destroy();
        return true;
    });
}

// --- world channel ---

AudioSource* AudioManager::WorldSource(engine::Node* attachTarget) const {
    auto it = _worldAudios.find(attachTarget);
    if (it == _worldAudios.end()) return nullptr;
    AudioSource* s = it->second.Get();
    // A stale entry of a destroyed node whose address a new node took reads as absent.
    return s && s->GetNode() == attachTarget ? s : nullptr;
}

size_t AudioManager::WorldSourceCount() const {
    // Counts by checking each entry and does not prune, so the method can stay const.
    return static_cast<size_t>(
        std::count_if(_worldAudios.begin(), _worldAudios.end(),
                      [this](const auto& entry) { return WorldSource(entry.first) != nullptr; }));
}

std::vector<AudioSource*> AudioManager::LiveWorldSources() {
    // Prunes first, so each entry left has a live source and the Get calls below cannot yield
    // null.
    std::erase_if(_worldAudios, [this](const auto& entry) { return WorldSource(entry.first) == nullptr; });
    std::vector<AudioSource*> live;
    for (const auto& entry : _worldAudios) live.push_back(entry.second.Get());
    return live;
}

void AudioManager::PlayWorldSound(engine::Node* attachTarget, AudioClip* clip, bool isLoop, float speed) {
    if (!attachTarget || attachTarget->IsDestroyed()) {
        engine::Log::Warning("AudioManager: PlayWorldSound needs a live node to attach the sound to");
        return;
    }
    // One source per node: a second sound on the same node replaces the first one.
    AudioSource* source = WorldSource(attachTarget);
    if (!source) {
        // The source is a component of the target node itself, so it shares that node's position
        // and lifetime.
        source = attachTarget->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->SetPriority(_worldPriority);
        source->SetVolume(_worldVolume);
        source->SetPitch(1.0f);
        source->SetSpatialBlend(1.0f);
        source->SetMute(_isMute);
        // Assigning also overwrites a stale entry left under the same address by a destroyed node.
        _worldAudios[attachTarget] = source;
    }
    PlayOn(source, clip, isLoop, speed, &AudioManager::_worldVolume);
}

void AudioManager::PauseWorldSound(engine::Node* attachTarget, bool isGradual) {
    if (AudioSource* s = WorldSource(attachTarget)) PauseSource(s, isGradual, &AudioManager::_worldVolume);
}

void AudioManager::UnPauseWorldSound(engine::Node* attachTarget, bool isGradual) {
    if (AudioSource* s = WorldSource(attachTarget)) UnPauseSource(s, isGradual, &AudioManager::_worldVolume);
}

void AudioManager::StopAllWorldSound() {
    for (AudioSource* s : LiveWorldSources()) StopSource(s, &AudioManager::_worldVolume);
}

void AudioManager::ClearIdleWorldAudioSource() {
    for (AudioSource* s : LiveWorldSources()) {
        // Paused sources do not count as playing, so they are cleared along with the finished
        // ones.
        if (s->IsPlaying()) continue;
        _fades.erase(s);
        // Only the component is destroyed, because the node belongs to whoever asked for the
        // sound.
        s->Destroy();
    }
    // Destroyed sources read as absent at once, so this drops exactly the entries just cleared.
    LiveWorldSources();
}

}  // namespace cubefill
