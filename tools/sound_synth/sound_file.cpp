/*
 * Saves tracks and loads sound files through libsndfile, and makes MP3 loops whose join is encoded
 * with real sound on both sides. A loop is first written as a longer padded copy by the ordinary
 * writer; the finished file is then read whole, its LAME tag is edited in memory and the bytes go
 * back to the same path. Failures return false with a message in *error, so error must point to a
 * string; success leaves it untouched.
 */
#include "sound_file.h"

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sound_synth {

bool WriteSound(const std::string& path, const Track& track, Encoding encoding, double mp3Quality,
                std::string* error) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = kSampleRate;
    info.channels = track.channels;
    info.format = encoding == Encoding::Wav16 ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                              : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    // Asks before opening because MP3 support depends on how libsndfile was built.
    if (!sf_format_check(&info)) {
        *error = "this libsndfile cannot write " + std::string(encoding == Encoding::Mp3 ? "MP3" : "WAV");
        return false;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        *error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The encoder settings must arrive before the first sample is written, as they cannot change
    // once encoding has begun.
    if (encoding == Encoding::Mp3) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double quality = mp3Quality;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
    }
    const auto frames = static_cast<sf_count_t>(track.Frames());
    const sf_count_t written = sf_writef_float(file, track.samples.data(), frames);
    // Closing flushes what the encoder still holds, so its result counts as much as the number of
    // frames written.
    const int closed = sf_close(file);
    if (written != frames || closed != 0) {
        *error = path + ": could not write every sample";
        return false;
    }
    return true;
}

bool ReadSound(const std::string& path, Decoded* out, std::string* error) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        *error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Set only once the file is open, so a failed open leaves *out as it was.
    out->channels = info.channels;
    out->sampleRate = info.samplerate;
    out->samples.clear();
    std::vector<float> chunk(8192 * static_cast<size_t>(info.channels));
    sf_count_t got;
    // libsndfile counts frames here, not floats: 100 stereo frames fill 200 floats of the chunk,
    // hence the multiplication by channels.
    while ((got = sf_readf_float(file, chunk.data(), 8192)) > 0)
        out->samples.insert(out->samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    sf_close(file);
    return true;
}

}  // namespace sound_synth

namespace sound_synth {
namespace {

// Sound the encoder hears on each side of the seam; the LAME tag's 12-bit delay and padding fields
// (at most 4095 frames, of which LAME itself uses up to 576 and 2304) leave room for this much.
constexpr size_t kSeamContext = 1536;

// Bitwise CRC-16 with the reflected polynomial 0xA001, starting from zero and taking the low bit
// first, as the LAME tag's checksum expects.
uint16_t Crc16Arc(const unsigned char* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Adds `head` frames to the encoder delay and `tail` frames to the padding in the LAME tag of the
// first (Xing/Info) frame, and refreshes the tag's checksum.
bool WidenGaplessTrim(std::string& bytes, size_t head, size_t tail, std::string* error) {
    size_t frame = 0;
    if (bytes.size() > 10 && bytes.compare(0, 3, "ID3") == 0) {
        // An ID3v2 size holds seven bits per byte and excludes its own 10-byte header. Size bytes
        // 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the audio starts at 267.
        frame = 10 + ((static_cast<size_t>(bytes[6] & 0x7f) << 21) |
                      (static_cast<size_t>(bytes[7] & 0x7f) << 14) |
                      (static_cast<size_t>(bytes[8] & 0x7f) << 7) | static_cast<size_t>(bytes[9] & 0x7f));
    }
    if (frame + 4 > bytes.size() || static_cast<unsigned char>(bytes[frame]) != 0xff) {
        *error = "no MPEG frame at the start of the file";
        return false;
    }
    size_t xing = std::string::npos;
    for (const char* id : {"Xing", "Info"}) {
        const size_t at = bytes.find(id, frame);
        // The identifier follows the frame header and side information, so a match further on is
        // taken for chance data.
        if (at != std::string::npos && at < frame + 64) xing = at;
    }
    if (xing == std::string::npos || xing + 8 > bytes.size()) {
        *error = "the encoder wrote no Xing/Info frame";
        return false;
    }
    const auto u8 = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const uint32_t flags = (uint32_t{u8(xing + 4)} << 24) | (uint32_t{u8(xing + 5)} << 16) |
                           (uint32_t{u8(xing + 6)} << 8) | u8(xing + 7);
    size_t lame = xing + 8;
    // Each flag marks an optional field that is present, so the LAME tag's position depends on
    // which ones the encoder wrote.
    if (flags & 1) lame += 4;    // frame count
    if (flags & 2) lame += 4;    // byte count
    if (flags & 4) lame += 100;  // seek table
    if (flags & 8) lame += 4;    // quality
    if (lame + 36 > bytes.size() || bytes.compare(lame, 4, "LAME") != 0) {
        *error = "the encoder wrote no LAME tag";
        return false;
    }
    // Three bytes hold two 12-bit values, the delay first. A delay of 576 and padding of 1000
    // become 2112 (0x840) and 2536 (0x9E8), stored as 84 09 E8.
    const size_t at = lame + 21;
    size_t delay = (size_t{u8(at)} << 4) | (u8(at + 1) >> 4);
    size_t padding = (size_t{u8(at + 1) & 0x0fu} << 8) | u8(at + 2);
    delay += head;
    padding += tail;
    if (delay > 0xfff || padding > 0xfff) {
        *error = "the loop's seam does not fit the LAME tag's trim fields";
        return false;
    }
    bytes[at] = static_cast<char>(delay >> 4);
    bytes[at + 1] = static_cast<char>(((delay & 0x0f) << 4) | (padding >> 8));
    bytes[at + 2] = static_cast<char>(padding & 0xff);
    // The checksum runs from the frame's first byte up to its own two bytes, so it must be
    // computed after the trim fields change. It is stored high byte first.
    const uint16_t crc =
        Crc16Arc(reinterpret_cast<const unsigned char*>(bytes.data() + frame), lame + 34 - frame);
    bytes[lame + 34] = static_cast<char>(crc >> 8);
    bytes[lame + 35] = static_cast<char>(crc & 0xff);
    return true;
}

}  // namespace

bool WriteLoopMp3(const std::string& path, const Track& loop, double mp3Quality, std::string* error) {
    const size_t frames = loop.Frames();
    // This also rejects an empty loop, which would make the modulo below divide by zero.
    if (frames < kSeamContext) {
        *error = "a loop must be longer than its seam";
        return false;
    }
    Track padded(loop.channels, frames + 2 * kSeamContext);
    for (size_t i = 0; i < padded.Frames(); ++i) {
        // Adding frames before subtracting keeps the unsigned value from wrapping below zero. With
        // 10000 frames, i = 0 reads frame 8464, i = 1536 reads frame 0 and i = 11536 reads frame 0
        // again.
        const size_t from = (i + frames - kSeamContext) % frames;
        for (int c = 0; c < loop.channels; ++c) padded.At(i, c) = loop.At(from, c);
    }
    if (!WriteSound(path, padded, Encoding::Mp3, mp3Quality, error)) return false;

    std::string bytes;
    {
        // The inner scope closes the reader before the same path is opened for truncation.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!WidenGaplessTrim(bytes, kSeamContext, kSeamContext, error)) {
        *error = path + ": " + *error;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        *error = path + ": could not rewrite the LAME tag";
        return false;
    }
    return true;
}

}  // namespace sound_synth
