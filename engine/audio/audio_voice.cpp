/*
 * Plays one clip at a time in a voice slot borrowed from AudioDevice. Start gets the buffer, slot
 * and source, Sync notices when the sound has ended, and Stop gives everything back, whether the
 * owner, the device or Sync calls it. With an OpenAL source, position and end are read from OpenAL
 * or from the stream; with source 0, on the null device, Sync advances position_ by the game clock
 * instead.
 */
#include "engine/audio/audio_voice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cmath>

#include "engine/assets/asset.h"
#include "engine/audio/al_space.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/voice_stream.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// The usual rolloff of game engines: full volume within one unit, then inversely with distance, no quieter
// than at 500 units.
constexpr float kReferenceDistance = 1.0f;
constexpr float kMaxDistance = 500.0f;

// Null while the owner is missing or has no node; Sync then leaves the position as it is, and
// CurrentFrame gives 0.
const Clock* ClockOf(const AudioSource* owner) {
    return owner && owner->GetNode() ? &owner->GetNode()->GetWorld().GetClock() : nullptr;
}

}  // namespace

AudioVoice::AudioVoice(const AudioSource* owner) : owner_(owner) {}

// Stopping also takes this voice out of the device's holders_, which would otherwise keep a
// dangling pointer.
AudioVoice::~AudioVoice() {
    Stop();
}

bool AudioVoice::CheckPlayable(const AudioClip* clip, std::string* why) {
    if (!clip) {
        *why = "no audio clip";
    } else if (clip->FrameCount() == 0 || clip->SampleRate() <= 0) {
        *why = "audio clip \"" + clip->Name() + "\" holds no samples";
    } else if (clip->Channels() != 1 && clip->Channels() != 2) {
        *why = "audio clip \"" + clip->Name() + "\" has " + std::to_string(clip->Channels()) +
               " channels; only mono and stereo clips play";
    } else {
        return true;
    }
    return false;
}

// Whatever played before ends even when the new clip is refused. The buffer comes before the slot,
// so a clip that cannot be uploaded does not cost another sound its voice.
bool AudioVoice::Start(AudioClip* clip, const VoiceSettings& settings, std::string* why) {
    Stop();
    if (!CheckPlayable(clip, why)) return false;

    AudioDevice& device = AudioDevice::Get();
    unsigned buffer = 0;
    if (device.GetKind() != AudioDevice::Kind::Null && !clip->IsStreamed()) {
        buffer = device.BufferFor(clip, why);
        if (buffer == 0) return false;
    }
    unsigned source = 0;
    if (!device.AcquireVoice(this, &source)) {
        *why = "every voice is taken by sounds at least as important";
        return false;
    }
    // Recorded before the stream starts, so that Stop can hand the slot and source back if the
    // stream fails.
    hasSlot_ = true;
    source_ = source;
    clip_ = clip;
    length_ = clip->Length();
    position_ = 0;
    pitch_ = settings.pitch;
    loop_ = settings.loop;
    // On the null device the starting frame's delta is not counted: a sound started in frame 10
    // first advances in frame 11.
    syncedFrame_ = CurrentFrame();
    state_ = State::Playing;
    if (source_ != 0) {
        if (clip->IsStreamed()) {
            stream_ = std::make_unique<VoiceStream>();
            if (!stream_->Start(source_, clip, loop_, why)) {
                Stop();
                return false;
            }
        } else {
            alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        }
        alSourcef(source_, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcef(source_, AL_MAX_DISTANCE, kMaxDistance);
        // A pooled source still carries the last sound's gain, pitch, looping and position, so
        // they are set before it plays. The stream must exist by now, as it decides the looping
        // flag.
        ApplyToSource(settings);
        alSourcePlay(source_);
    }
    return true;
}

// Syncing first counts the time played so far and lets a sound that has already ended become
// stopped rather than paused.
void AudioVoice::Pause() {
    Sync();
    if (state_ != State::Playing) return;
    if (source_ != 0) alSourcePause(source_);
    state_ = State::Paused;
}

void AudioVoice::Resume() {
    if (state_ != State::Paused) return;
    if (source_ != 0) alSourcePlay(source_);
    // The frame the sound resumes in was spent paused.
    syncedFrame_ = CurrentFrame();
    state_ = State::Playing;
}

// Can be called in any state, and again. The source stops before its buffer is detached, and both
// come before the stream and the slot go, since the pooled source may be handed out at once.
void AudioVoice::Stop() {
    if (source_ != 0) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
    }
    stream_.reset();  // its buffers, now off the stopped source
    Release();
    state_ = State::Stopped;
    clip_.Reset();
    position_ = 0;
}

void AudioVoice::Evict() {
    Stop();
}

// hasSlot_ tells whether there is a slot to return; source_ cannot, because it is 0 for a voice
// holding one on the null device.
void AudioVoice::Release() {
    if (!hasSlot_) return;
    hasSlot_ = false;
    const unsigned source = source_;
    source_ = 0;
    AudioDevice::Get().ReleaseVoice(this, source);
}

void AudioVoice::Apply(const VoiceSettings& settings) {
    // The part of this frame already played ran at the old pitch.
    Sync();
    pitch_ = settings.pitch;
    loop_ = settings.loop;
    if (source_ != 0) ApplyToSource(settings);
}

void AudioVoice::ApplyToSource(const VoiceSettings& settings) const {
    alSourcef(source_, AL_GAIN, settings.gain);
    alSourcef(source_, AL_PITCH, settings.pitch);
    // A streamed clip loops in its stream: the source plays its queue once.
    alSourcei(source_, AL_LOOPING, settings.loop && !stream_ ? AL_TRUE : AL_FALSE);
    AudioDevice& device = AudioDevice::Get();
    if (settings.spatialBlend <= 0.0f) {
        // Flat: at the listener, whichever way it turns.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
        if (device.HasDirectChannels()) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    } else {
        // OpenAL has no blend between flat and placed sound: a part blend moves the sound towards the
        // listener, which weakens both its distance attenuation and its panning.
        const glm::vec3 heard = glm::mix(device.ListenerPosition(), settings.position, settings.spatialBlend);
        // With the listener at x 0, the node at x 10 and a blend of 0.5, the sound is placed at x
        // 5, so its gain is 1/5 instead of 1/10.
        const glm::vec3 p = ToOpenAlSpace(heard);
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(source_, AL_POSITION, p.x, p.y, p.z);
        if (device.HasDirectChannels()) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
    }
}

void AudioVoice::Sync() {
    if (state_ == State::Stopped) return;
    if (!clip_) {  // its owner unloaded the clip
        Stop();
        return;
    }
    if (stream_) {
        if (!stream_->Refill(clip_.Get(), loop_, state_ == State::Playing)) Stop();
        return;
    }
    if (source_ != 0) {
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // A paused source does not report AL_PLAYING either, so only a voice that should be
        // playing is ended by this check.
        if (state_ == State::Playing && state != AL_PLAYING) Stop();
        return;
    }
    const Clock* clock = ClockOf(owner_);
    if (!clock || clock->FrameCount() == syncedFrame_) return;
    // Updated for paused voices too, so a frame is handled once however often Sync is called.
    syncedFrame_ = clock->FrameCount();
    if (state_ != State::Playing) return;
    // The position is in clip seconds: a 0.1 second frame at pitch 2 adds 0.2, so a 3 second clip
    // ends after 1.5 seconds. Only the current frame's delta is added, so keeping time takes a
    // Sync in each frame.
    position_ += static_cast<double>(clock->UnscaledDeltaTime()) * pitch_;
    if (position_ < length_) return;
    // The overshoot carries into the next round: 2.3 in a 2 second clip becomes 0.3, even after a
    // frame longer than several rounds.
    if (loop_)
        position_ = std::fmod(position_, length_);
    else
        Stop();
}

float AudioVoice::Time() const {
    if (state_ == State::Stopped) return 0.0f;
    if (stream_) return stream_->Seconds();
    if (source_ != 0) {
        ALfloat seconds = 0.0f;
        alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    return static_cast<float>(position_);
}

// Ignores the result of Refill and leaves ending the sound to Sync, so RenderLoopback can walk
// holders_ without this call removing a voice from it.
void AudioVoice::FeedStream() {
    if (stream_ && clip_) stream_->Refill(clip_.Get(), loop_, state_ == State::Playing);
}

AudioClip* AudioVoice::Clip() const {
    return clip_.Get();
}

// Without an owner the voice counts as least important, among the first to give way.
int AudioVoice::Priority() const {
    return owner_ ? owner_->Priority() : AudioSource::kLowestPriority;
}

int64_t AudioVoice::CurrentFrame() const {
    const Clock* clock = ClockOf(owner_);
    return clock ? clock->FrameCount() : 0;
}

}  // namespace engine
