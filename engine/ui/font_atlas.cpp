#include "engine/ui/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/assets/asset.h"
#include "engine/core/log.h"

namespace {

// stb_truetype keeps outline points as shorts and casts a compound glyph's transformed points to short,
// which is undefined behaviour when a crafted font's transform lands outside the range (or on NaN). This
// stand-in for short holds the very value the cast gives for every point in range (truncated toward
// zero) and the nearest end of the range for the rest, so every real font draws exactly as before.
struct SaturatingShort {
    short value = 0;
    SaturatingShort() = default;
    SaturatingShort(int v) : value(static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v)) {}
    SaturatingShort(float v) : value(FromFloat(v)) {}
    operator int() const { return value; }
    static short FromFloat(float v) {
        if (!(v == v)) return 0;
        if (v >= 32767.0f) return 32767;
        if (v <= -32768.0f) return -32768;
        return static_cast<short>(v);
    }
};

}  // namespace

// The header keeps its own vertex (points as plain shorts) unless one is defined before it.
#define stbtt_vertex_type SaturatingShort
struct stbtt_vertex {
    stbtt_vertex_type x, y, cx, cy, cx1, cy1;
    unsigned char type, padding;
};
#define stbtt_vertex stbtt_vertex
// The implementation is compiled here with internal linkage, so it cannot clash with another copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

constexpr size_t kTailPadding = 64 * 1024;

// Minimum sizes of the tables stb_truetype reads at fixed offsets.
struct RequiredTable {
    const char* tag;
    uint32_t minLength;
};
constexpr RequiredTable kRequiredTables[] = {
    {"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 4}, {"maxp", 6},
};

// Checks what stb_truetype would otherwise read blindly: the font offset, the table directory, and
// that every table lies inside the file. Empty string when fine, else the reason.
std::string CheckFontBytes(std::span<const uint8_t> bytes, int& fontOffset) {
    const size_t size = bytes.size();
    if (size < 12) return "too short for a font file";
    const uint8_t* d = bytes.data();
    uint64_t offset = 0;
    if (std::memcmp(d, "ttcf", 4) == 0) {
        if (size < 16) return "truncated font collection header";
        offset = ReadU32(d + 12);
    }
    if (offset + 12 > size) return "font offset outside the file";
    const uint8_t* dir = d + offset;
    const uint32_t version = ReadU32(dir);
    if (version != 0x00010000 && std::memcmp(dir, "true", 4) != 0 && std::memcmp(dir, "OTTO", 4) != 0 &&
        std::memcmp(dir, "typ1", 4) != 0)
        return "not a TrueType or OpenType font";
    const uint16_t numTables = ReadU16(dir + 4);
    if (offset + 12 + uint64_t{numTables} * 16 > size) return "table directory runs past the end of the file";
    for (const RequiredTable& req : kRequiredTables) {
        bool found = false;
        for (uint16_t t = 0; t < numTables; ++t) {
            const uint8_t* rec = dir + 12 + size_t{t} * 16;
            if (std::memcmp(rec, req.tag, 4) != 0) continue;
            const uint64_t tableOffset = ReadU32(rec + 8);
            const uint64_t length = ReadU32(rec + 12);
            if (tableOffset + length > size)
                return std::string("table '") + req.tag + "' lies outside the file";
            if (length < req.minLength) return std::string("table '") + req.tag + "' is too short";
            found = true;
            break;
        }
        if (!found) return std::string("missing table '") + req.tag + "'";
    }
    for (uint16_t t = 0; t < numTables; ++t) {
        const uint8_t* rec = dir + 12 + size_t{t} * 16;
        if (uint64_t{ReadU32(rec + 8)} + ReadU32(rec + 12) > size) return "a table lies outside the file";
    }
    auto table = [&](const char* tag, uint32_t& tableOffset, uint32_t& length) {
        for (uint16_t t = 0; t < numTables; ++t) {
            const uint8_t* rec = dir + 12 + size_t{t} * 16;
            if (std::memcmp(rec, tag, 4) != 0) continue;
            tableOffset = ReadU32(rec + 8);
            length = ReadU32(rec + 12);
            return true;
        }
        return false;
    };
    uint32_t headAt = 0, headLen = 0, maxpAt = 0, maxpLen = 0, hheaAt = 0, hheaLen = 0, hmtxAt = 0,
             hmtxLen = 0;
    table("head", headAt, headLen);
    table("maxp", maxpAt, maxpLen);
    table("hhea", hheaAt, hheaLen);
    table("hmtx", hmtxAt, hmtxLen);
    // Character maps: every encoding record, and the start of the subtable it names, inside 'cmap'.
    uint32_t cmapAt = 0, cmapLen = 0;
    table("cmap", cmapAt, cmapLen);
    const uint32_t encodings = ReadU16(d + cmapAt + 2);
    if (4 + uint64_t{encodings} * 8 > cmapLen) return "table 'cmap' is too short for its encodings";
    for (uint32_t e = 0; e < encodings; ++e) {
        const uint8_t* record = d + cmapAt + 4 + e * 8;
        const uint16_t platform = ReadU16(record), encoding = ReadU16(record + 2);
        // Only the Unicode maps are ever read; each must lie wholly inside 'cmap'.
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
        const uint64_t at = ReadU32(record + 4);
        if (at + 16 > cmapLen) return "a character map lies outside 'cmap'";
        const uint8_t* m = d + cmapAt + at;
        const uint64_t room = cmapLen - at;
        const uint16_t format = ReadU16(m);
        if (format == 0) {
            if (262 > room || ReadU16(m + 2) > room) return "a byte character map is truncated";
        } else if (format == 6) {
            if (10 + uint64_t{ReadU16(m + 8)} * 2 > room) return "a trimmed character map is truncated";
        } else if (format == 12 || format == 13) {
            if (16 + uint64_t{ReadU32(m + 12)} * 12 > room) return "a character map's groups run past 'cmap'";
        } else if (format == 4) {
            const uint32_t segCount = ReadU16(m + 6) / 2;
            if (segCount == 0 || 16 + uint64_t{segCount} * 8 > room)
                return "a character map's segments run past 'cmap'";
            // The binary search trusts these; they must be the values the segment count implies.
            uint32_t power = 1, log = 0;
            while (power * 2 <= segCount) {
                power *= 2;
                ++log;
            }
            if (ReadU16(m + 8) != power * 2 || ReadU16(m + 10) != log ||
                ReadU16(m + 12) != segCount * 2 - power * 2)
                return "a character map's search fields are inconsistent";
            for (uint32_t seg = 0; seg < segCount; ++seg) {
                const uint32_t endCode = ReadU16(m + 14 + seg * 2);
                const uint32_t startCode = ReadU16(m + 16 + segCount * 2 + seg * 2);
                const uint64_t rangeAt = 16 + uint64_t{segCount} * 6 + seg * 2;
                const uint32_t rangeOffset = ReadU16(m + rangeAt);
                if (rangeOffset != 0 && endCode >= startCode &&
                    rangeAt + rangeOffset + uint64_t{endCode - startCode} * 2 + 2 > room)
                    return "a character map points outside 'cmap'";
            }
        } else {
            return "its character map has an unsupported format";
        }
    }
    const uint32_t numGlyphs = ReadU16(d + maxpAt + 4);
    // Horizontal metrics: numberOfHMetrics long entries, then one short entry per remaining glyph.
    const uint32_t longMetrics = std::min<uint32_t>(ReadU16(d + hheaAt + 34), numGlyphs);
    if (longMetrics == 0 && numGlyphs > 0) return "no horizontal metrics";
    if (uint64_t{longMetrics} * 4 + uint64_t{numGlyphs - longMetrics} * 2 > hmtxLen)
        return "table 'hmtx' is too short for the glyph count";
    // TrueType outlines: every glyph's range in 'loca' must lie inside 'glyf' (CFF fonts have neither).
    uint32_t locaAt = 0, locaLen = 0, glyfAt = 0, glyfLen = 0;
    if (table("loca", locaAt, locaLen)) {
        if (!table("glyf", glyfAt, glyfLen)) return "missing table 'glyf'";
        const bool longOffsets = ReadU16(d + headAt + 50) != 0;
        const uint64_t entry = longOffsets ? 4 : 2;
        if ((uint64_t{numGlyphs} + 1) * entry > locaLen)
            return "table 'loca' is too short for the glyph count";
        uint64_t previous = 0;
        for (uint32_t g = 0; g <= numGlyphs; ++g) {
            const uint8_t* p = d + locaAt + g * entry;
            const uint64_t at = longOffsets ? uint64_t{ReadU32(p)} : uint64_t{ReadU16(p)} * 2;
            if (at < previous || at > glyfLen) return "table 'loca' points outside 'glyf'";
            previous = at;
        }
    }
    fontOffset = static_cast<int>(offset);
    return {};
}

// Versions are unique across atlases, so a cache keyed by an atlas address never mistakes a new atlas
// for an old one that lived there.
uint64_t NextVersion() {
    static uint64_t counter = 0;
    return ++counter;
}

}  // namespace

struct FontFace::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // TrueType outlines, checked glyph by glyph before stb_truetype walks them (it trusts their counts).
    bool trueTypeOutlines = false;
    bool longOffsets = false;
    uint32_t locaAt = 0, glyfAt = 0, glyfLen = 0, numGlyphs = 0;
    mutable std::vector<int8_t> outlineState;  // 0 unknown, 1 well formed, -1 broken

    bool OutlineWellFormed(uint32_t glyph, int depth) const;
};

// A simple glyph's contour ends must rise, and its flags and coordinates must fit inside the glyph's
// own bytes; a composite's parts must exist, fit, and not nest deeper than real fonts do.
bool FontFace::Impl::OutlineWellFormed(uint32_t glyph, int depth) const {
    if (glyph >= numGlyphs || depth > 8) return false;
    if (outlineState[glyph] != 0) return outlineState[glyph] > 0;
    const uint8_t* d = bytes.data();
    auto locaEntry = [&](uint32_t g) -> uint64_t {
        return longOffsets ? uint64_t{ReadU32(d + locaAt + g * 4)}
                           : uint64_t{ReadU16(d + locaAt + g * 2)} * 2;
    };
    const uint64_t start = locaEntry(glyph), end = locaEntry(glyph + 1);
    bool sound = true;
    const uint64_t len = end - start;
    if (len == 0) {
        sound = true;  // an empty glyph (a space)
    } else if (len < 10) {
        sound = false;
    } else {
        const uint8_t* g = d + glyfAt + start;
        const int contours = static_cast<int16_t>(ReadU16(g));
        if (contours >= 0) {
            uint64_t off = 10 + 2 * uint64_t(contours);
            if (off + 2 > len) {
                sound = false;
            } else {
                int previous = -1, lastStart = 0;
                for (int c = 0; c < contours && sound; ++c) {
                    const int endPoint = ReadU16(g + 10 + 2 * c);
                    if (endPoint <= previous) sound = false;
                    lastStart = previous + 1;
                    previous = endPoint;
                }
                const uint64_t points = contours > 0 ? uint64_t(previous + 1) : 0;
                off += 2 + ReadU16(g + off);
                uint64_t count = 0, xBytes = 0, yBytes = 0;
                while (sound && count < points) {
                    if (off >= len) {
                        sound = false;
                        break;
                    }
                    const uint8_t flag = g[off++];
                    uint64_t repeat = 1;
                    if (flag & 8) {
                        if (off >= len) {
                            sound = false;
                            break;
                        }
                        repeat += g[off++];
                    }
                    xBytes += repeat * ((flag & 2) ? 1 : ((flag & 16) ? 0 : 2));
                    yBytes += repeat * ((flag & 4) ? 1 : ((flag & 32) ? 0 : 2));
                    // stb_truetype reads one point past a last contour made of a single off-curve point.
                    if (count + repeat >= points && static_cast<uint64_t>(lastStart) + 1 == points &&
                        !(flag & 1))
                        sound = false;
                    count += repeat;
                }
                if (sound && off + xBytes + yBytes > len) sound = false;
            }
        } else {
            uint64_t off = 10;
            for (bool more = true; more && sound;) {
                if (off + 4 > len) {
                    sound = false;
                    break;
                }
                const uint16_t flags = ReadU16(g + off);
                const uint32_t part = ReadU16(g + off + 2);
                // stb_truetype only knows parts placed by offsets (not by matching points); it would read
                // the rest of the glyph out of step.
                if (!(flags & 2)) {
                    sound = false;
                    break;
                }
                off += 4 + ((flags & 1) ? 4 : 2);
                if (flags & 8)
                    off += 2;
                else if (flags & 0x40)
                    off += 4;
                else if (flags & 0x80)
                    off += 8;
                // stb_truetype reads the part index as signed: above 32767 it names another glyph.
                if (off > len || part == glyph || part > 32767 || !OutlineWellFormed(part, depth + 1))
                    sound = false;
                more = (flags & 0x20) != 0;
            }
        }
    }
    outlineState[glyph] = sound ? 1 : -1;
    return sound;
}

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::Load(std::span<const uint8_t> bytes, std::string_view name) {
    int offset = 0;
    std::string problem = CheckFontBytes(bytes, offset);
    std::shared_ptr<FontFace> face(new FontFace());
    if (problem.empty()) {
        // Zero padding past the end keeps a read that runs off a malformed glyph inside the buffer.
        face->impl_->bytes.assign(bytes.begin(), bytes.end());
        face->impl_->bytes.resize(bytes.size() + kTailPadding, 0);
        if (!stbtt_InitFont(&face->impl_->info, face->impl_->bytes.data(), offset))
            problem = "the font tables could not be read";
    }
    if (problem.empty()) {
        // Scales divide by the em size: 0 would make every glyph box infinite.
        const int unitsPerEm = ReadU16(face->impl_->bytes.data() + face->impl_->info.head + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) problem = "its em size is out of range";
    }
    if (problem.empty()) {
        // Kerning comes from a checked 'kern' table only: stb_truetype walks 'GPOS' and 'kern' on trust,
        // and a font whose pair list is broken simply loses its kerning.
        stbtt_fontinfo& info = face->impl_->info;
        info.gpos = 0;
        if (info.kern != 0) {
            uint32_t kernAt = 0, kernLen = 0;
            const uint8_t* d = face->impl_->bytes.data();
            const uint8_t* dir = d + offset;
            for (uint16_t t = 0, n = ReadU16(dir + 4); t < n; ++t) {
                const uint8_t* rec = dir + 12 + size_t{t} * 16;
                if (std::memcmp(rec, "kern", 4) == 0) {
                    kernAt = ReadU32(rec + 8);
                    kernLen = ReadU32(rec + 12);
                }
            }
            const bool sound = kernLen >= 18 && 18 + uint64_t{ReadU16(d + kernAt + 10)} * 6 <= kernLen;
            if (!sound) info.kern = 0;
        }
    }
    if (problem.empty() && face->impl_->info.loca != 0 && face->impl_->info.glyf != 0) {
        Impl& impl = *face->impl_;
        impl.trueTypeOutlines = true;
        impl.longOffsets = impl.info.indexToLocFormat != 0;
        impl.locaAt = static_cast<uint32_t>(impl.info.loca);
        impl.glyfAt = static_cast<uint32_t>(impl.info.glyf);
        impl.numGlyphs = static_cast<uint32_t>(impl.info.numGlyphs);
        impl.outlineState.assign(impl.numGlyphs, 0);
    }
    if (!problem.empty()) {
        Log::Error("Font '" + std::string(name) + "' cannot be used: " + problem, "FontFace");
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->impl_->info, &face->impl_->ascent, &face->impl_->descent,
                          &face->impl_->lineGap);
    return face;
}

bool FontFace::OutlineWellFormed(int glyph) const {
    if (!impl_->trueTypeOutlines) return true;
    return glyph >= 0 && impl_->OutlineWellFormed(static_cast<uint32_t>(glyph), 0);
}

int FontFace::GlyphIndex(char32_t codepoint) const {
    if (codepoint > 0x10FFFF) return 0;
    const int glyph = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
    // A malformed character map can name glyphs the font does not have; their metrics lie elsewhere.
    return glyph > 0 && glyph < impl_->info.numGlyphs ? glyph : 0;
}

float FontFace::ScaleForSize(float pixelSize) const {
    return stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
}

FontMetrics FontFace::Metrics(float pixelSize) const {
    const float s = ScaleForSize(pixelSize);
    return {impl_->ascent * s, impl_->descent * s, impl_->lineGap * s};
}

float FontFace::Advance(int glyph, float pixelSize) const {
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &lsb);
    return static_cast<float>(advance) * ScaleForSize(pixelSize);
}

float FontFace::Kerning(int glyph, int nextGlyph, float pixelSize) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, glyph, nextGlyph)) *
           ScaleForSize(pixelSize);
}

void FontFace::BitmapBox(int glyph, float pixelSize, int& x0, int& y0, int& x1, int& y1) const {
    const float s = ScaleForSize(pixelSize);
    x0 = y0 = x1 = y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, s, s, &x0, &y0, &x1, &y1);
}

void FontFace::Render(int glyph, float pixelSize, uint8_t* out, int w, int h, int stride) const {
    const float s = ScaleForSize(pixelSize);
    stbtt_MakeGlyphBitmap(&impl_->info, out, w, h, stride, s, s, glyph);
}

// --- atlas ---

FontAtlas::FontAtlas(std::shared_ptr<const FontFace> face, int pixelSize)
    : face_(std::move(face)), pixelSize_(std::clamp(pixelSize, 1, 512)), version_(NextVersion()) {
    pixels_.assign(static_cast<size_t>(kWidth) * static_cast<size_t>(height_), 0);
}

bool FontAtlas::Reserve(int w, int h, int& x, int& y) {
    if (w + 2 * kPadding > kWidth) return false;
    if (shelfX_ + w + kPadding > kWidth) {
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = kPadding;
        shelfHeight_ = 0;
    }
    while (shelfY_ + h + kPadding > height_) {
        if (height_ >= kMaxHeight) return false;
        height_ *= 2;
        // Rows are the full width, so growing downwards keeps every baked glyph where it is.
        pixels_.resize(static_cast<size_t>(kWidth) * static_cast<size_t>(height_), 0);
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const AtlasGlyph* FontAtlas::Glyph(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second.get();
    const int index = face_->GlyphIndex(codepoint);
    if (index == 0) {
        glyphs_.emplace(codepoint, nullptr);
        return nullptr;
    }
    const float size = static_cast<float>(pixelSize_);
    auto glyph = std::make_unique<AtlasGlyph>();
    glyph->codepoint = codepoint;
    glyph->glyphIndex = index;
    glyph->advance = face_->Advance(index, size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A broken outline is drawn as blank rather than handed to the rasteriser.
    if (face_->OutlineWellFormed(index)) face_->BitmapBox(index, size, x0, y0, x1, y1);
    int w = x1 - x0, h = y1 - y0;
    // A glyph far bigger than its em square comes from a broken outline; it is drawn as blank.
    const int limit = 4 * pixelSize_ + 64;
    if (w <= 0 || h <= 0 || w > limit || h > limit) w = h = 0;
    if (w > 0) {
        int x = 0, y = 0;
        if (!Reserve(w, h, x, y)) {
            if (!fullReported_) {
                Log::Warning(
                    "Font atlas at " + std::to_string(pixelSize_) + " px is full; further glyphs are skipped",
                    "FontAtlas");
                fullReported_ = true;
            }
            return nullptr;  // not recorded: a later atlas reset could still bake it
        }
        face_->Render(index, size, pixels_.data() + static_cast<size_t>(y) * kWidth + static_cast<size_t>(x),
                      w, h, kWidth);
        glyph->atlasX = x;
        glyph->atlasY = y;
        glyph->width = w;
        glyph->height = h;
    }
    glyph->offsetX = static_cast<float>(x0);
    glyph->offsetY = static_cast<float>(-y0);
    version_ = NextVersion();
    return glyphs_.emplace(codepoint, std::move(glyph)).first->second.get();
}

void FontAtlas::Prebake(std::u32string_view text) {
    for (char32_t cp : text) Glyph(cp);
}

float FontAtlas::Kerning(const AtlasGlyph& a, const AtlasGlyph& b) const {
    return face_->Kerning(a.glyphIndex, b.glyphIndex, static_cast<float>(pixelSize_));
}

// --- cache ---

FontAtlasCache& FontAtlasCache::Instance() {
    static FontAtlasCache cache;
    return cache;
}

size_t FontAtlasCache::Size() const {
    size_t n = 0;
    for (const auto& [font, entry] : faces_) n += entry.atlases.size();
    return n;
}

FontAtlas* FontAtlasCache::Get(const Font* font, int pixelSize) {
    if (!font || font->IsDestroyed()) return nullptr;
    auto it = faces_.find(font);
    if (it != faces_.end() && it->second.font.Get() != font) {
        // Another font now lives at the address of one that was destroyed.
        faces_.erase(it);
        it = faces_.end();
    }
    if (it == faces_.end()) {
        // Drop the faces of destroyed fonts now, while a new one comes in.
        for (auto dead = faces_.begin(); dead != faces_.end();)
            dead = dead->second.font.Get() ? std::next(dead) : faces_.erase(dead);
        FaceEntry entry;
        entry.font = Ref<const Font>(font);
        entry.face = FontFace::Load(font->Bytes(), font->Name());
        it = faces_.emplace(font, std::move(entry)).first;
    }
    FaceEntry& entry = it->second;
    if (!entry.face) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto& atlas = entry.atlases[pixelSize];
    if (!atlas) atlas = std::make_unique<FontAtlas>(entry.face, pixelSize);
    return atlas.get();
}

}  // namespace engine
