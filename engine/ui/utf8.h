#pragma once

#include <string>
#include <string_view>

namespace engine {

// The replacement character that stands in for bytes that are not UTF-8.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes UTF-8 into code points. Malformed input never throws: each byte that cannot start or continue a
// valid sequence (stray continuation bytes, truncated sequences, overlong forms, surrogates, values past
// U+10FFFF) becomes one U+FFFD, and decoding resumes at the next byte.
std::u32string DecodeUtf8(std::string_view text);

// Encodes code points as UTF-8; invalid code points are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view text);

}  // namespace engine
