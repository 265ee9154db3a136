#include "engine/core/float_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

std::from_chars_result FloatFromCharsByStrtof(const char* first, const char* last, float& value) {
    // from_chars takes no blanks, no '+' and (in the general format) no hexadecimal: strtof takes all.
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (digits == last || *digits == '+' || *digits == ' ' || (*digits >= '\t' && *digits <= '\r'))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        text.resize(static_cast<size_t>(digits - first) + 1);  // "0x..." reads as the "0" before the x
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // Out of range both ways, as from_chars says it: too large, or so small it reads as zero.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0f))
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

std::to_chars_result FloatToCharsBySnprintf(char* first, char* last, float value) {
    // The fewest significant digits that read back as the same float (9 always do).
    char text[48];
    int length = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        length = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::isnan(value) || std::strtof(text, nullptr) == value) break;
    }
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(length));
    return {first + length, std::errc()};
}

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return FloatFromCharsByStrtof(first, last, value);
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return FloatToCharsBySnprintf(first, last, value);
}

#else

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

#endif

}  // namespace engine
