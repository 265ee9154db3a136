#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/assets/asset_decoder.h"

namespace engine {
namespace {

// libsndfile reads through these callbacks straight from the bytes in memory.
struct MemoryFile {
    std::string_view bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > size) return -1;
    f->at = to;
    return f->at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->at;
    sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0) std::memcpy(out, f->bytes.data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

}  // namespace

std::unique_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string* error) {
    MemoryFile file{bytes, 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        *error = std::string("bad audio: ") + sf_strerror(nullptr);
        return nullptr;
    }
    struct Closer {
        SNDFILE* sf;
        ~Closer() { sf_close(sf); }
    } closer{sf};
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
        info.samplerate > kMaxSampleRate) {
        *error = "bad audio: " + std::to_string(info.channels) + " channels at " +
                 std::to_string(info.samplerate) + " Hz";
        return nullptr;
    }
    // Decoded straight to 16-bit: floats would double what a long piece of music keeps in memory.
    sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<int16_t> samples;
    // The frame count in the header is only a hint (and a hostile one may lie): read in chunks, capped.
    if (info.frames > 0)
        samples.reserve(std::min<size_t>(static_cast<size_t>(info.frames) * channels, kMaxAudioSamples));
    constexpr sf_count_t kChunkFrames = 8192;
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames) * channels);
    while (true) {
        sf_count_t got = sf_readf_short(sf, chunk.data(), kChunkFrames);
        if (got <= 0) break;
        size_t count = static_cast<size_t>(got) * channels;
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
    return std::make_unique<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

}  // namespace engine
