// The web build's sound decoder: Ogg Vorbis through stb_vorbis (public domain, from Debian's libstb).
// The desktop decodes WAV and MP3 with libsndfile, whose LGPL would bind a statically linked .wasm; the
// web data folder carries every sound re-encoded as Ogg Vorbis under its usual name instead.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/assets/asset_decoder.h"

// The implementation, kept to what memory decoding needs.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace engine {
namespace {

constexpr int kMaxChannels = 8;
constexpr unsigned kMaxSampleRate = 384000;

}  // namespace

std::unique_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string* error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
        *error = "bad audio: the web build plays Ogg Vorbis sounds only";
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        *error = "bad audio: file too large";
        return nullptr;
    }
    int failure = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &failure, nullptr);
    if (!vorbis) {
        *error =
            "bad audio: not a readable Ogg Vorbis stream (stb_vorbis error " + std::to_string(failure) + ")";
        return nullptr;
    }
    struct Closer {
        stb_vorbis* v;
        ~Closer() { stb_vorbis_close(v); }
    } closer{vorbis};
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > kMaxChannels || info.sample_rate < 1 ||
        info.sample_rate > kMaxSampleRate) {
        *error = "bad audio: " + std::to_string(info.channels) + " channels at " +
                 std::to_string(info.sample_rate) + " Hz";
        return nullptr;
    }
    const size_t channels = static_cast<size_t>(info.channels);
    // 16-bit, as the clip keeps them (floats would double what a long piece of music holds).
    std::vector<int16_t> samples;
    // Read in chunks, capped: the stream's length is only known by decoding it.
    constexpr int kChunkFrames = 8192;
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames) * channels);
    while (true) {
        const int got = stb_vorbis_get_samples_short_interleaved(vorbis, info.channels, chunk.data(),
                                                                 static_cast<int>(chunk.size()));
        if (got <= 0) break;
        const size_t count = static_cast<size_t>(got) * channels;
        if (samples.size() + count > kMaxAudioSamples) {
            *error = "decoded audio exceeds " + std::to_string(kMaxAudioSamples) + " samples";
            return nullptr;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(count));
    }
    if (samples.empty()) {
        *error = "bad audio: no sound data";
        return nullptr;
    }
    return std::make_unique<AudioClip>(std::move(name), info.channels, static_cast<int>(info.sample_rate),
                                       std::move(samples));
}

}  // namespace engine
