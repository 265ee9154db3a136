#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cubefill {

// Short quotations of content for error messages: a broken file may hold megabytes in one token, and an
// error line must stay a line.
inline constexpr size_t kExcerptBytes = 80;

// The text in double quotes, cut to about kExcerptBytes (at a character boundary) with its full length
// noted when cut; control characters show as '?'.
inline std::string Excerpt(std::string_view text, size_t maxBytes = kExcerptBytes) {
    size_t cut = text.size();
    if (cut > maxBytes) {
        cut = maxBytes;
        // Back off continuation bytes so a character is never split.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string out = "\"";
    for (size_t i = 0; i < cut; ++i) {
        const char c = text[i];
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    out += '"';
    if (cut < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// The text itself when it is short; otherwise cut like Excerpt, unquoted.
inline std::string Shortened(std::string_view text, size_t maxBytes = kExcerptBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::string quoted = Excerpt(text, maxBytes);
    const size_t close = quoted.rfind("\"... (");
    return quoted.substr(1, close - 1) + quoted.substr(close + 1);
}

// About kExcerptBytes of the text around a byte offset, starting a little before it.
inline std::string ExcerptAround(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t from = offset > kExcerptBytes / 2 ? offset - kExcerptBytes / 2 : 0;
    while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
    const std::string_view window = text.substr(from, kExcerptBytes);
    std::string out = Excerpt(window);
    // The window's own length is not the text's; say where it sits instead.
    if (const size_t note = out.find("... ("); note != std::string::npos) out.resize(note + 3);
    return out + " (from byte " + std::to_string(from) + ")";
}

}  // namespace cubefill
