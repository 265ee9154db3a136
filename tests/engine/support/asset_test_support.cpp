/*
 * Builds asset files in code: zips with libzip, PNGs with stb, sounds with libsndfile and a font
 * byte by byte. The zip and sound writers work on a path, so MakeZip and MakeSound write into a
 * temporary folder and read the bytes back before it goes, while the image and the font are made
 * in memory. Library failures are raised as gtest expectations, so the helpers belong inside a
 * running test.
 */
#include "asset_test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stb/stb_image_write.h>
#include <zip.h>

#include <unistd.h>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace asset_test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Most significant byte first, as TrueType requires: 0x00010000 becomes 00 01 00 00.
void PutU32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
}

}  // namespace

std::string ToString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    // The name may itself contain folders, such as "a/b.png", so the parent is taken from the
    // joined path.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string WriteZip(const std::string& folder, const std::string& name, const Entries& entries) {
    std::string path = folder + "/" + name;
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path instead of adding to them.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr) << "zip_open " << error;
    if (!zip) return path;
    for (const auto& [entry, bytes] : entries) {
        // The final 0 tells libzip not to free the buffer: the bytes stay owned by the caller's
        // entries.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        // With ZIP_FL_OVERWRITE a repeated entry name replaces the earlier one instead of failing.
        EXPECT_GE(zip_file_add(zip, entry.c_str(), source, ZIP_FL_OVERWRITE), 0) << zip_strerror(zip);
    }
    // The buffers above must live until here: zip_close reads them.
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

std::vector<uint8_t> MakeZip(const Entries& entries) {
    const testsupport::TempFolder folder("cubefill-assets-zip");
    std::string bytes = ReadAll(WriteZip(folder.String(), "archive.zip", entries));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string MakePng(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The cast keeps the low 8 bits: x = 6 gives 240, x = 7 gives 280 - 256 = 24. Columns
            // repeat after 32, rows likewise.
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 40);
            p[2] = 200;
            p[3] = 255;
        }
    std::string out;
    // stb passes the encoded bytes to the callback, which appends them to the string given as
    // context. The last argument is the row stride in bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<size_t>(size));
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

std::string MakeSound(int format, int channels, int sampleRate, int frames) {
    const testsupport::TempFolder folder("cubefill-assets-sound");
    // Needs no extension: when writing, libsndfile takes the container and codec from info.format.
    const std::string path = folder / "sound";
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    // Interleaved, with the same sample in every channel of a frame. MakeWav's defaults give 2205
    // / 22050 = 0.1 s, or 44 full periods.
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f) * channels + c] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * f / sampleRate));
    sf_writef_float(file, samples.data(), frames);
    // Closing completes the file, so it must come before the bytes are read back.
    sf_close(file);
    return ReadAll(path);
}

std::string MakeWav(int channels, int sampleRate, int frames) {
    return MakeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, sampleRate, frames);
}
std::string MakeMp3(int channels, int sampleRate, int frames) {
    return MakeSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, channels, sampleRate, frames);
}
std::string MakeOgg(int channels, int sampleRate, int frames) {
    return MakeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, channels, sampleRate, frames);
}

std::string MakeFont() {
    const char* tags[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"};
    const uint16_t count = 7;
    std::string font;
    PutU32(font, 0x00010000);
    PutU16(font, count);
    // These three follow from the 7 tables: the largest power of two not above 7 is 4, so 4 * 16 =
    // 64, log2(4) = 2 and 7 * 16 - 64 = 48. They change with the number of tags.
    PutU16(font, 64);  // searchRange etc.: not checked by anyone here
    PutU16(font, 2);
    PutU16(font, 48);
    // The first table starts right after the 12-byte header and the 16-byte records: 12 + 16 * 7 =
    // 124. The others follow every 8 bytes, the last at 172.
    uint32_t offset = 12 + 16 * count;
    for (const char* tag : tags) {
        font.append(tag, 4);
        PutU32(font, 0);       // checksum
        PutU32(font, offset);  // offset
        PutU32(font, 8);       // length
        offset += 8;
    }
    // Backs every record with real bytes, so the last table ends exactly at the file's end, 124 +
    // 56 = 180.
    font.append(8 * count, '\0');
    return font;
}

}  // namespace asset_test
