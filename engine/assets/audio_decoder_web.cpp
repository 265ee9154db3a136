// The web build's sound decoder: Ogg Vorbis through stb_vorbis (public domain, from Debian's libstb).
// The desktop decodes WAV and MP3 with libsndfile, whose LGPL would bind a statically linked .wasm; the
// web data folder carries every sound re-encoded as Ogg Vorbis under its usual name instead.
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/audio_stream.h"

// The implementation, kept to what memory decoding needs.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace engine {
namespace {

constexpr int kMaxChannels = 8;
constexpr unsigned kMaxSampleRate = 384000;

class VorbisStream : public AudioStream {
  public:
    ~VorbisStream() override {
        if (vorbis_) stb_vorbis_close(vorbis_);
    }

    bool Open(std::string_view bytes, std::string* error) {
        if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
            *error = "bad audio: the web build plays Ogg Vorbis sounds only";
            return false;
        }
        if (bytes.size() > static_cast<size_t>(INT_MAX)) {
            *error = "bad audio: file too large";
            return false;
        }
        int failure = 0;
        vorbis_ = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<int>(bytes.size()), &failure, nullptr);
        if (!vorbis_) {
            *error = "bad audio: not a readable Ogg Vorbis stream (stb_vorbis error " +
                     std::to_string(failure) + ")";
            return false;
        }
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis_);
        if (info.channels < 1 || info.channels > kMaxChannels || info.sample_rate < 1 ||
            info.sample_rate > kMaxSampleRate) {
            *error = "bad audio: " + std::to_string(info.channels) + " channels at " +
                     std::to_string(info.sample_rate) + " Hz";
            return false;
        }
        channels_ = info.channels;
        sampleRate_ = static_cast<int>(info.sample_rate);
        return true;
    }

    int64_t Read(int16_t* out, int64_t frames) override {
        const int64_t samples = frames * channels_;
        const int got = stb_vorbis_get_samples_short_interleaved(
            vorbis_, channels_, out, static_cast<int>(samples > INT_MAX ? INT_MAX : samples));
        return got > 0 ? got : 0;
    }

  private:
    stb_vorbis* vorbis_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioStream> OpenAudioStream(std::string_view bytes, std::string* error) {
    auto stream = std::make_unique<VorbisStream>();
    if (!stream->Open(bytes, error)) return nullptr;
    return stream;
}

}  // namespace engine
