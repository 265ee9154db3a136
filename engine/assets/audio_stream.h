#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The sample frames of an encoded sound, decoded as they are read, from the first frame on. A long clip
// plays from one (see AudioClip::IsStreamed) so that only a few small buffers of it are ever decoded at
// once. Reading the same bytes again from a new stream gives the same samples.
class AudioStream {
  public:
    virtual ~AudioStream() = default;

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Decodes up to `frames` sample frames (16-bit, interleaved) into out, which holds frames * Channels()
    // samples. Fewer only at the end of the sound, 0 after it.
    virtual int64_t Read(int16_t* out, int64_t frames) = 0;

  protected:
    int channels_ = 0;
    int sampleRate_ = 0;
};

// A decoder over the bytes of a sound file (WAV, MP3 or Ogg on the desktop, Ogg Vorbis in the browser). The
// bytes must outlive it. Null, with *error set (one short reason), when they are not a sound it reads.
std::unique_ptr<AudioStream> OpenAudioStream(std::string_view bytes, std::string* error);

}  // namespace engine
