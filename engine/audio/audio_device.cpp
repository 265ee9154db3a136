/*
 * Opens and closes the process's OpenAL device and context, and shares a limited number of voices
 * among AudioVoice objects. A starting voice asks BufferFor for a buffer where it needs one, then
 * AcquireVoice for a slot; when it stops, ReleaseVoice pools its OpenAL source for the next sound.
 * Stopping a voice removes it from holders_, so a loop that may stop voices walks a copy of that
 * list. When real output is missing or lost, the null kind takes over, with source 0 and the same
 * voice limit.
 */
#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "engine/audio/al_space.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_voice.h"
#include "engine/audio/clip_buffers.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr const char* kOrigin = "AudioDevice";
// OpenAL Soft's own silent backend: it mixes on a wall-clock thread and outputs nothing. The null device
// does the same job on the game clock, which keeps headless runs deterministic.
constexpr const char* kSilentBackendName = "No Output";

ALCdevice* AsDevice(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* AsContext(void* c) {
    return static_cast<ALCcontext*>(c);
}

// Gives null when OpenAL lacks the function, so LoopbackSupported must have succeeded before the
// result is called. Fn has to be the function's real type, as nothing checks the cast.
template <typename Fn>
Fn LoopbackFunction(const char* name) {
    return reinterpret_cast<Fn>(alcGetProcAddress(nullptr, name));
}

}  // namespace

AudioDevice& AudioDevice::Get() {
    static auto* device = new AudioDevice();
    return *device;
}

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
    Close();
}

// Does not return Closed: OpenDefault ends in either Hardware or Null. AudioVoice::Start relies on
// this to have a device open before it asks for a buffer.
AudioDevice::Kind AudioDevice::GetKind() {
    if (kind_ == Kind::Closed) OpenDefault();
    return kind_;
}

bool AudioDevice::OpenDefault() {
    Close();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        FallBackToNull("no audio output device could be opened");
        return false;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (name && std::string(name) == kSilentBackendName) {
        alcCloseDevice(device);
        FallBackToNull("OpenAL found only its silent output");
        return false;
    }
    // CreateContext stores the device handle only when it succeeds, so after a failure the device
    // has to be closed here; a later Close would not know of it.
    if (!CreateContext(device, nullptr)) {
        alcCloseDevice(device);
        FallBackToNull("the audio output refused a context");
        return false;
    }
    kind_ = Kind::Hardware;
    return true;
}

// Close alone would leave the kind Closed, and the next GetKind or AcquireVoice would then open
// the real output.
void AudioDevice::OpenNull() {
    Close();
    kind_ = Kind::Null;
}

// Works before any device is open, since the queries pass a null device. An empty text means
// supported, and reason receives that empty text too.
bool AudioDevice::LoopbackSupported(std::string* reason) {
    std::string why;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        why = "this OpenAL has no ALC_SOFT_loopback extension";
    else if (!alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT") ||
             !alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT") ||
             !alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"))
        why = "this OpenAL announces ALC_SOFT_loopback but lacks its functions";
    if (reason) *reason = why;
    return why.empty();
}

// Starts from the null device, so each failure below can simply return and leave a usable device
// behind.
bool AudioDevice::OpenLoopback(int sampleRate, int channels) {
    OpenNull();
    std::string reason;
    if (!LoopbackSupported(&reason)) {
        lastError_ = reason;
        return false;
    }
    if (sampleRate <= 0 || (channels != 1 && channels != 2)) {
        lastError_ = "a loopback device renders mono or stereo at a positive sample rate";
        return false;
    }
    auto open = LoopbackFunction<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
    auto supported = LoopbackFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>("alcIsRenderFormatSupportedSOFT");
    ALCdevice* device = open(nullptr);
    if (!device) {
        lastError_ = "OpenAL could not open a loopback device";
        return false;
    }
    const ALCint layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    loopbackChannels_ = channels;
    if (supported(device, sampleRate, layout, ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        lastError_ = "the loopback device cannot render float samples in that layout";
        return false;
    }
    // Rendering must not depend on the machine's OpenAL settings, so headphone virtualisation stays off.
    std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, layout,        ALC_FORMAT_TYPE_SOFT,
                                      ALC_FLOAT_SOFT,           ALC_FREQUENCY, sampleRate};
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.push_back(ALC_HRTF_SOFT);
        attributes.push_back(ALC_FALSE);
    }
    // OpenAL reads the attributes as key and value pairs up to a single 0.
    attributes.push_back(0);
    if (!CreateContext(device, attributes.data())) {
        alcCloseDevice(device);
        lastError_ = "the loopback device refused a context";
        return false;
    }
    kind_ = Kind::Loopback;
    lastError_.clear();
    // Stored as a plain function pointer, so the header needs no OpenAL types. RenderLoopback
    // casts it back to its real type before the call.
    renderSamples_ = reinterpret_cast<void (*)()>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return true;
}

// Takes over the device only on success; on failure no member has changed and the caller still
// owns the handle. The context must be current before the al calls below, which act on the current
// context.
bool AudioDevice::CreateContext(void* device, const int* attributes) {
    ALCcontext* context = alcCreateContext(AsDevice(device), attributes);
    if (!context) return false;
    if (alcMakeContextCurrent(context) != ALC_TRUE) {
        alcDestroyContext(context);
        return false;
    }
    alDevice_ = device;
    alContext_ = context;
    buffers_ = std::make_unique<ClipBuffers>();
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    // Gain falls as reference distance over distance. With the reference of 1 that AudioVoice sets
    // and OpenAL's default rolloff, a sound 4 units away plays at a quarter of its gain.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // A new context has its listener at the origin, so the last known placement is sent again.
    SetListener(listenerPosition_, listenerRotation_);
    return true;
}

// Closes nothing itself: callers must have closed the device and context already.
void AudioDevice::FallBackToNull(const std::string& reason) {
    kind_ = Kind::Null;
    lastError_ = reason;
    Log::Info("No sound output (" + reason + "); sounds keep their playing state on the game clock", kOrigin);
}

bool AudioDevice::RenderLoopback(float* out, int frames, bool feedStreams) {
    if (kind_ != Kind::Loopback || !renderSamples_ || frames < 0) return false;
    const int perFrame = loopbackChannels_;
    // In slices, with the streamed clips' buffers refilled between them, as the game's frames refill
    // them while a real device plays: a test may mix seconds of music at once.
    constexpr int kSliceFrames = 4096;
    // For 10000 frames the slices start at 0, 4096 and 8192, and the last holds 1808. In stereo
    // the second slice begins 8192 floats into out. Zero frames succeed without writing.
    for (int at = 0; at < frames; at += kSliceFrames) {
        if (feedStreams)
            for (AudioVoice* voice : holders_) voice->FeedStream();
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_)(
            AsDevice(alDevice_), out + static_cast<size_t>(at) * static_cast<size_t>(perFrame),
            std::min(kSliceFrames, frames - at));
    }
    return true;
}

// The order matters. Voices stop first, while the context still takes their calls, and put their
// sources into freeSources_. Then the sources go, then the buffers, then the context, and the
// device last, as OpenAL does not close a device that still has contexts.
void AudioDevice::Close() {
    EvictAll();
    if (alContext_) {
        if (!freeSources_.empty())
            alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
        buffers_.reset();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(AsContext(alContext_));
    }
    if (alDevice_) alcCloseDevice(AsDevice(alDevice_));
    freeSources_.clear();
    buffers_.reset();
    alDevice_ = nullptr;
    alContext_ = nullptr;
    renderSamples_ = nullptr;
    directChannels_ = false;
    kind_ = Kind::Closed;
    // Forgets the last frame handled, so that the next OnFrame is not taken for a repeat and
    // skipped.
    frameWorld_.reset();
    frameCount_ = -1;
}

void AudioDevice::EvictAll() {
    const std::vector<AudioVoice*> holders = holders_;
    for (AudioVoice* voice : holders) voice->Evict();
    holders_.clear();
}

// Each eviction takes one voice out of holders_, so the loop ends. max_element picks the first of
// equal values: with priorities 10, 128 and 128 and a limit of 2, the earlier 128 stops.
void AudioDevice::SetMaxVoices(int count) {
    maxVoices_ = std::max(1, count);
    while (static_cast<int>(holders_.size()) > maxVoices_) {
        auto least = std::max_element(holders_.begin(), holders_.end(), [](AudioVoice* a, AudioVoice* b) {
            return a->Priority() < b->Priority();
        });
        (*least)->Evict();
    }
}

size_t AudioDevice::BufferCount() const {
    return buffers_ ? buffers_->Size() : 0;
}

bool AudioDevice::AcquireVoice(AudioVoice* voice, unsigned* source) {
    if (kind_ == Kind::Closed) OpenDefault();
    // Sounds that ended since their source last looked give their voices back first.
    const std::vector<AudioVoice*> holders = holders_;
    for (AudioVoice* holder : holders) holder->Sync();

    if (static_cast<int>(holders_.size()) >= maxVoices_) {
        // The least important sound; among equals the one that started first.
        AudioVoice* victim = nullptr;
        for (AudioVoice* holder : holders_)
            if (!victim || holder->Priority() > victim->Priority()) victim = holder;
        // The newcomer must be strictly more important. At priority 128 it is refused when the
        // victim is also 128; at 100 it takes that voice. Evicting returns the victim's source to
        // freeSources_, where the code below finds it.
        if (!victim || victim->Priority() <= voice->Priority()) return false;
        victim->Evict();
    }

    ALuint id = 0;
    if (alContext_) {
        if (!freeSources_.empty()) {
            id = freeSources_.back();
            freeSources_.pop_back();
        } else {
            // Clears any earlier error, so the check below sees only the outcome of alGenSources.
            alGetError();
            alGenSources(1, &id);
            if (alGetError() != AL_NO_ERROR) {
                Log::Error("OpenAL could not create another source", kOrigin);
                return false;
            }
        }
    }
    // Adding at the end keeps holders_ in starting order, which the choice among equal priorities
    // depends on.
    holders_.push_back(voice);
    *source = id;
    return true;
}

// The source must be stopped with its buffer detached, as AudioVoice::Stop leaves it, because it
// goes straight to the next sound. Source 0, from the null device, frees a slot but is not pooled.
void AudioDevice::ReleaseVoice(AudioVoice* voice, unsigned source) {
    auto it = std::find(holders_.begin(), holders_.end(), voice);
    if (it != holders_.end()) holders_.erase(it);
    if (source != 0 && alContext_) freeSources_.push_back(source);
}

unsigned AudioDevice::BufferFor(AudioClip* clip, std::string* error) {
    if (!buffers_) {
        *error = "no OpenAL device is open";
        return 0;
    }
    FreeBuffersOfDestroyedClips();
    return buffers_->Get(clip, error);
}

// Voices whose clip is gone stop first: OpenAL refuses to delete a buffer that is still attached
// to a source.
void AudioDevice::FreeBuffersOfDestroyedClips() {
    if (!buffers_ || !buffers_->HasDestroyedClips()) return;
    const std::vector<AudioVoice*> holders = holders_;
    for (AudioVoice* voice : holders)
        if (!voice->Clip()) voice->Stop();
    buffers_->FreeDestroyed();
}

// The placement is stored even without a context, for CreateContext to apply later and for voices
// that read ListenerPosition.
void AudioDevice::SetListener(const glm::vec3& position, const glm::quat& rotation) {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
    if (!alContext_) return;
    const glm::vec3 p = ToOpenAlSpace(position);
    const glm::vec3 at = ToOpenAlSpace(rotation * glm::vec3(0, 0, 1));
    const glm::vec3 up = ToOpenAlSpace(rotation * glm::vec3(0, 1, 0));
    // OpenAL wants the forward vector, then the up vector. With no rotation, forward (0, 0, 1) is
    // mirrored to (0, 0, -1), OpenAL's own default.
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioDevice::OnFrame(World& world) {
    if (kind_ == Kind::Closed) return;
    const int64_t frame = world.GetClock().FrameCount();
    // Comparing through the weak pointer keeps a new world at a dead world's address from passing
    // for the old one. Calls from two worlds in turn each do the work.
    if (frameWorld_.lock().get() == &world && frameCount_ == frame) return;
    frameWorld_ = world.Lifetime();
    frameCount_ = frame;

    CheckConnection();

    Node* ear = nullptr;
    if (AudioListener* listener = AudioListener::ActiveOf(world)) ear = listener->GetNode();
    if (!ear)
        if (Camera* camera = Camera::Main(world)) ear = camera->GetNode();
    if (ear)
        SetListener(ear->Position(), ear->Rotation());
    else
        SetListener(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    FreeBuffersOfDestroyedClips();
}

void AudioDevice::CheckConnection() {
    if (kind_ != Kind::Hardware ||
        alcIsExtensionPresent(AsDevice(alDevice_), "ALC_EXT_disconnect") != ALC_TRUE)
        return;
    // Starts as connected, so a query that fails to write a value does not shut the output down.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(AsDevice(alDevice_), ALC_CONNECTED, 1, &connected);
    if (connected != ALC_FALSE) return;
    // Must come before FallBackToNull, since Close sets the kind to Closed. The sounds playing end
    // here; later ones run on the null device, as GetKind reopens the output only from Closed.
    Close();
    FallBackToNull("the audio output was disconnected");
}

}  // namespace engine
