#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioStream;

// A streamed clip (AudioClip::IsStreamed) playing on an OpenAL source: a few small buffers queued on the
// source, each filled from the clip's decoder and queued again once played. A looping clip goes on from
// its first frame in the same buffer where its last frame ends, so the loop is as seamless as a clip's own
// buffer played with AL_LOOPING (the source itself never loops). The queue holds kBuffers * kBufferFrames
// frames (about 3 s at 44.1 kHz), more than the longest sleep of a still window loop (0.25 s, a second in
// the browser) and any loading frame, so the game's frames refill it in time; a source that ran dry
// anyway (the process was stopped) is started again where the sound stands.
class VoiceStream {
  public:
    static constexpr int kBuffers = 4;
    static constexpr int kBufferFrames = 32768;

    VoiceStream();
    ~VoiceStream();
    VoiceStream(const VoiceStream&) = delete;
    VoiceStream& operator=(const VoiceStream&) = delete;

    // Opens the clip's decoder, fills the buffers and queues them on the (stopped, empty) source. False,
    // with *why set, when the clip does not decode or OpenAL refuses the buffers.
    bool Start(unsigned source, const AudioClip* clip, bool loop, std::string* why);
    // Queues the played buffers again with what follows, from the clip's start when looping, and plays a
    // source that ran dry when `playing`. False once a clip that does not loop has been heard to its end.
    bool Refill(const AudioClip* clip, bool loop, bool playing);
    // The frame of the clip the source is at, and the same in seconds.
    int64_t Position() const;
    float Seconds() const {
        return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(Position()) / sampleRate_) : 0.0f;
    }
    // Takes the buffers off the source (which must be stopped) and deletes them.
    void Stop();

  private:
    // Frames decoded into the buffer; fewer than kBufferFrames only at the end of a clip that does not
    // loop (0: nothing left).
    int64_t Fill(unsigned buffer, const AudioClip* clip, bool loop);

    unsigned source_ = 0;
    unsigned buffers_[kBuffers] = {};
    int created_ = 0;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;                 // the clip's length
    int64_t headFrame_ = 0;              // the clip's frame at the start of the first buffer queued
    std::vector<int64_t> queuedFrames_;  // frames in each buffer queued, oldest first
    std::vector<unsigned> spare_;        // buffers not queued: played, and nothing left to fill them with
    std::unique_ptr<AudioStream> decoder_;
    bool ended_ = false;  // the decoder reached the end of a clip that does not loop
    std::vector<int16_t> chunk_;
};

}  // namespace engine
