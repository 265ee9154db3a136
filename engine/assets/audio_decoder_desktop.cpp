/*
 * Opens an encoded sound held in memory through libsndfile and hands out its samples as
 * interleaved 16-bit frames. OpenAudioStream builds a stream, whose Open gives libsndfile the five
 * callbacks and a pointer to the stream's own MemoryFile; each later Read makes the library pull
 * bytes through them. The view is not copied, so the bytes must stay in place until the stream is
 * destroyed.
 */
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/audio_stream.h"

namespace engine {
namespace {

// libsndfile reads through these callbacks straight from the bytes in memory.
struct MemoryFile {
    std::string_view bytes;
    sf_count_t at = 0;
};

sf_count_t FileLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Any position from 0 to the size itself is accepted, the end included; outside that it returns -1
// and leaves the position unchanged. In a 100-byte file, SEEK_END with -10 lands on 90.
sf_count_t FileSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > size) return -1;
    f->at = to;
    return f->at;
}

// Reads are cut to what is left, so asking for 16 bytes at position 96 of 100 copies 4, and the
// next read returns 0.
sf_count_t FileRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->at;
    sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0) std::memcpy(out, f->bytes.data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}

sf_count_t FileWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t FileTell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

class SndfileStream : public AudioStream {
  public:
    explicit SndfileStream(std::string_view bytes) : file_{bytes, 0} {}
    ~SndfileStream() override {
        if (sf_) sf_close(sf_);
    }

    bool Open(std::string* error) {
        SF_VIRTUAL_IO io{FileLength, FileSeek, FileRead, FileWrite, FileTell};
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        // On success the library keeps the address of file_ for its callbacks, so the stream must
        // not be moved or copied while sf_ is open.
        sf_ = sf_open_virtual(&io, SFM_READ, &info, &file_);
        if (!sf_) {
            *error = std::string("bad audio: ") + sf_strerror(nullptr);
            return false;
        }
        if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
            info.samplerate > kMaxSampleRate) {
            *error = "bad audio: " + std::to_string(info.channels) + " channels at " +
                     std::to_string(info.samplerate) + " Hz";
            // sf_ is already open here; the destructor closes it when the caller drops the stream.
            return false;
        }
        // Decoded straight to 16-bit: floats would double what a clip keeps in memory.
        sf_command(sf_, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        channels_ = info.channels;
        sampleRate_ = info.samplerate;
        return true;
    }

    int64_t Read(int16_t* out, int64_t frames) override {
        // Counts are in frames, not samples: 8192 stereo frames fill 16384 entries of out.
        const sf_count_t got = sf_readf_short(sf_, out, frames);
        return got > 0 ? got : 0;
    }

  private:
    MemoryFile file_;
    SNDFILE* sf_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioStream> OpenAudioStream(std::string_view bytes, std::string* error) {
    auto stream = std::make_unique<SndfileStream>(bytes);
    if (!stream->Open(error)) return nullptr;
    return stream;
}

}  // namespace engine
