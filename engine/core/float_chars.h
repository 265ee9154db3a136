#pragma once

#include <charconv>

namespace engine {

// std::from_chars / std::to_chars for float (general format, shortest round-trip text). libc++ before
// 14 (the web toolchain's) has only the integer overloads; there these use the strtof/snprintf versions
// below, which give the same results.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::to_chars_result FloatToChars(char* first, char* last, float value);

// The versions on strtof and snprintf, built everywhere so the desktop tests hold them to the standard
// library's results.
std::from_chars_result FloatFromCharsByStrtof(const char* first, const char* last, float& value);
std::to_chars_result FloatToCharsBySnprintf(char* first, char* last, float value);

}  // namespace engine
