/*
 * Converts sounds to Ogg Vorbis entirely in memory: each audio asset's bytes are decoded to 16-bit
 * PCM, fed to libsndfile in chunks and replaced by the encoded stream. The five callbacks share
 * one MemoryOut, handed to them as the user pointer. It has to outlive the open handle, and its
 * bytes are complete only once the handle is closed.
 */
#include "ogg_sounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "asset_set.h"
#include "content_error.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"

namespace {

// libsndfile writes the encoded stream into memory through these callbacks.
struct MemoryOut {
    std::string bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryOut*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryOut*>(user);
    // Any whence other than SEEK_CUR or SEEK_END counts from 0. A target past the end is accepted.
    const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? Length(user) : 0;
    if (base + offset < 0) return -1;
    f->at = base + offset;
    return f->at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryOut*>(user);
    // A position past the end makes the difference negative, which the clamp turns into a read of
    // 0 bytes.
    const sf_count_t n = std::clamp<sf_count_t>(Length(user) - f->at, 0, count);
    if (n > 0) std::memcpy(out, f->bytes.data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}

sf_count_t Write(const void* in, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryOut*>(user);
    // With 10 bytes held and at = 8, writing 5 gives end = 13: two bytes are overwritten and three
    // appended.
    const size_t end = static_cast<size_t>(f->at + count);
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->at, in, static_cast<size_t>(count));
    f->at += count;
    return count;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryOut*>(user)->at;
}

}  // namespace

std::string EncodeOggVorbis(const std::string& bytes, double quality, const std::string& where) {
    std::string error;
    std::unique_ptr<engine::AudioClip> clip = engine::DecodeAudio(where, bytes, &error);
    if (!clip) throw ContentError(where + ": cannot decode the sound: " + error);
    MemoryOut out;
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = clip->Channels();
    info.samplerate = clip->SampleRate();
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!sf) throw ContentError(where + ": cannot encode Ogg Vorbis: " + sf_strerror(nullptr));
    // Has to come before the first samples are written, or the encoder has already started with
    // its default quality.
    sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const std::vector<int16_t> samples = clip->DecodedPcm();  // a streamed clip decoded whole
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(info.channels));
    // In chunks: libvorbis's analysis buffer crashes when handed a whole song at once.
    constexpr sf_count_t kChunkFrames = 4096;
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t n = std::min(kChunkFrames, frames - written);
        const sf_count_t got =
            sf_writef_short(sf, samples.data() + static_cast<size_t>(written) * info.channels, n);
        // A short write leaves written below frames, so the error is raised after the handle is
        // closed.
        if (got != n) break;
        written += got;
    }
    // Closing flushes the last encoded data into out, so out.bytes is looked at only afterwards.
    const int closed = sf_close(sf);
    if (written != frames || closed != 0 || out.bytes.empty())
        throw ContentError(where + ": Ogg Vorbis encoding failed");
    return std::move(out.bytes);
}

void ReencodeSoundsAsOgg(AssetSet& assets, double quality) {
    for (ContentAsset* asset : assets.All())
        if (engine::asset_path::KindOf(asset->entry) == engine::asset_path::Kind::Audio)
            asset->bytes = EncodeOggVorbis(asset->bytes, quality, asset->origin);
}
