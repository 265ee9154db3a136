/*
 * Checks the structure of a TrueType or OpenType font and keeps its bytes; no glyph is rasterised
 * here. DecodeFont finds where the font starts, which differs for a collection, and CheckSfnt then
 * walks the table directory at that offset. The helpers read big-endian numbers without bounds
 * checks, so each caller has to test the size first.
 */
#include <array>
#include <cstring>

#include "engine/assets/asset_decoder.h"

namespace engine {
namespace {

uint32_t U32(std::string_view b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t U16(std::string_view b, size_t at) {
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

// Packs four characters in the byte order U32 reads, so tags compare as plain integers. The array
// size of 5 counts the closing NUL.
constexpr uint32_t Tag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
           (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// Checks one sfnt table directory: every table inside the file and the tables a rasteriser needs present.
bool CheckSfnt(std::string_view b, size_t offset, std::string* error) {
    if (offset > b.size() || b.size() - offset < 12) {
        *error = "bad font: truncated header";
        return false;
    }
    uint32_t version = U32(b, offset);
    bool cff = version == Tag("OTTO");
    if (version != 0x00010000u && version != Tag("true") && !cff) {
        *error = "bad font: not a TrueType or OpenType file";
        return false;
    }
    size_t tables = U16(b, offset + 4);
    // Each directory record takes 16 bytes after the 12-byte header, so 10 tables need 160 more
    // bytes.
    if (tables == 0 || b.size() - offset - 12 < tables * 16) {
        *error = "bad font: truncated table directory";
        return false;
    }
    // The order matters: the checks below use indices 0 to 4 as the tables every font needs, and 5
    // to 8 as the outline tables.
    std::array<uint32_t, 9> wanted = {Tag("cmap"), Tag("head"), Tag("hhea"), Tag("hmtx"), Tag("maxp"),
                                      Tag("loca"), Tag("glyf"), Tag("CFF "), Tag("CFF2")};
    std::array<bool, 9> found{};
    for (size_t i = 0; i < tables; ++i) {
        size_t rec = offset + 12 + i * 16;
        uint32_t tag = U32(b, rec);
        // Held in 64 bits so the sum can't wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and
        // pass the check.
        uint64_t at = U32(b, rec + 8), length = U32(b, rec + 12);
        if (at + length > b.size()) {
            *error = "bad font: a table lies outside the file";
            return false;
        }
        for (size_t w = 0; w < wanted.size(); ++w)
            if (tag == wanted[w]) found[w] = true;
    }
    for (size_t w = 0; w < 5; ++w)
        if (!found[w]) {
            *error = "bad font: required table missing";
            return false;
        }
    // An "OTTO" font needs either CFF table; the other versions need both loca and glyf.
    bool outlines = cff ? (found[7] || found[8]) : (found[5] && found[6]);
    if (!outlines) {
        *error = "bad font: no glyph outlines";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Font> DecodeFont(std::string name, std::string_view bytes, std::string* error) {
    if (bytes.size() < 12) {
        *error = "bad font: truncated header";
        return nullptr;
    }
    size_t offset = 0;
    if (U32(bytes, 0) == Tag("ttcf")) {
        // A collection: the first font is the one used.
        if (bytes.size() < 16 || U32(bytes, 8) == 0) {
            *error = "bad font: empty collection";
            return nullptr;
        }
        // Comes straight from the file, so it may point anywhere; CheckSfnt tests it against the
        // size before reading there.
        offset = U32(bytes, 12);
    }
    if (!CheckSfnt(bytes, offset, error)) return nullptr;
    // Copies the whole file, even for a collection, because table offsets count from the start of
    // the file.
    return std::make_unique<Font>(std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace engine
