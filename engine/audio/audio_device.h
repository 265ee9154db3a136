#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioVoice;
class ClipBuffers;
class World;

// The process's sound output. Three kinds:
//   Hardware  the system's default OpenAL output;
//   Loopback  an OpenAL device that mixes into memory when asked (ALC_SOFT_loopback), for tests;
//   Null      no output at all: sources keep their playing state on the game clock instead, so game logic
//             runs the same on a machine without sound (CI, headless runs) as on one with it.
// The first use opens the default output unless one of the Open calls chose a kind first; headless runs
// call OpenNull so their timing follows the simulated clock rather than a real sound card.
//
// At most MaxVoices() sounds play at once, with any kind of device: a sound that finds every voice taken
// takes the one of the least important sound (highest priority number) if that one is less important
// than itself, and otherwise does not play.
class AudioDevice {
  public:
    enum class Kind { Closed, Null, Hardware, Loopback };

    static constexpr int kDefaultMaxVoices = 32;

    // Lives until the process ends (sources destroyed during static destruction may still call it).
    static AudioDevice& Get();

    // Opens the system's default output. When there is none (no sound card, a CI machine) the null device
    // takes its place and one info line says so. True when a real output opened.
    bool OpenDefault();
    void OpenNull();
    // An in-memory device rendering `channels` (1 or 2) interleaved float channels at sampleRate. False,
    // with LastError() saying why, when OpenAL cannot provide it; the null device is then in use.
    bool OpenLoopback(int sampleRate, int channels);
    // Whether this OpenAL offers loopback devices; reason (may be null) says why not.
    static bool LoopbackSupported(std::string* reason);
    // Mixes the next `frames` sample frames into out (frames * channels floats). False, with out left
    // alone, unless a loopback device is open. Streamed clips are refilled as it mixes, as the game's
    // frames refill them while a real device plays; feedStreams false mixes as a device whose game has
    // stalled.
    bool RenderLoopback(float* out, int frames, bool feedStreams = true);
    // Stops every sound and frees every buffer; the next use opens the default output again.
    void Close();

    // Opens the default output first when nothing is open.
    Kind GetKind();
    bool IsNull() { return GetKind() == Kind::Null; }
    // The kind without opening anything.
    Kind CurrentKind() const { return kind_; }
    const std::string& LastError() const { return lastError_; }

    int MaxVoices() const { return maxVoices_; }
    // At least one. Lowering it below the number of sounds playing stops the least important ones.
    void SetMaxVoices(int count);
    // Sounds holding a voice (playing or paused).
    int VoiceCount() const { return static_cast<int>(holders_.size()); }
    // Clips uploaded to OpenAL and not yet freed.
    size_t BufferCount() const;

    // Where sound is heard from, in world space (left-handed, +z forward).
    void SetListener(const glm::vec3& position, const glm::quat& rotation);
    const glm::vec3& ListenerPosition() const { return listenerPosition_; }

    // Brings shared state up to the world's current frame: the listener follows the world's first active
    // AudioListener (else its main camera), and buffers of destroyed clips are freed. Sources and listeners
    // call it from their updates; only the first call in a frame does the work.
    void OnFrame(World& world);

    // --- for AudioVoice ---
    // A voice slot for the voice: true with *source set to an OpenAL source (0 on the null device).
    bool AcquireVoice(AudioVoice* voice, unsigned* source);
    // Gives the slot back; the source must be stopped.
    void ReleaseVoice(AudioVoice* voice, unsigned source);
    // The OpenAL buffer holding the clip, uploaded on first use; 0 with *error set when it cannot be.
    unsigned BufferFor(AudioClip* clip, std::string* error);
    // Whether 2D sources can send their channels straight to the speakers (no virtual placement).
    bool HasDirectChannels() const { return directChannels_; }

  private:
    AudioDevice();
    ~AudioDevice();

    bool CreateContext(void* device, const int* attributes);
    void FallBackToNull(const std::string& reason);
    void EvictAll();
    void FreeBuffersOfDestroyedClips();
    void CheckConnection();

    Kind kind_ = Kind::Closed;
    void* alDevice_ = nullptr;           // ALCdevice*
    void* alContext_ = nullptr;          // ALCcontext*
    void (*renderSamples_)() = nullptr;  // alcRenderSamplesSOFT, for the loopback device
    int loopbackChannels_ = 2;
    std::string lastError_;
    int maxVoices_ = kDefaultMaxVoices;
    std::vector<AudioVoice*> holders_;   // in the order they took their voice
    std::vector<unsigned> freeSources_;  // OpenAL sources not in use
    std::unique_ptr<ClipBuffers> buffers_;
    bool directChannels_ = false;  // AL_SOFT_direct_channels
    glm::vec3 listenerPosition_{0.0f};
    glm::quat listenerRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::weak_ptr<World> frameWorld_;  // never a pointer to a world that is gone
    int64_t frameCount_ = -1;
};

}  // namespace engine
