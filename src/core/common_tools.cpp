/*
 * Converts vectors to and from text in thousandths, compares colours and forwards log lines.
 * Reading splits the text into pieces and passes the first three through the strict ParseFloat;
 * writing scales each channel and rounds it with FormatRounded. The round trip therefore keeps
 * only whole thousandths. No state is shared between calls.
 */
#include "core/common_tools.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/core/float_chars.h"
#include "engine/core/log.h"

namespace cubefill {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

float ParseFloat(std::string_view piece, std::string_view whole) {
    while (!piece.empty() && IsBlank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsBlank(piece.back())) piece.remove_suffix(1);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    float value = 0;
    auto [end, ec] = engine::FloatFromChars(piece.data(), piece.data() + piece.size(), value);
    // The parse must consume the whole piece, so "12x" is refused rather than read as 12.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
        throw std::invalid_argument("not a number: '" + std::string(piece) + "' in '" + std::string(whole) +
                                    "'");
    return value;
}

std::string FormatRounded(float v) {
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    double r = std::round(static_cast<double>(v));
    if (r == 0) r = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

}  // namespace

Vector3 CommonTools::StringToVector3(std::string_view s) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Running one step past the end closes a last piece that has no bracket after it.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '(' || s[i] == ',' || s[i] == ')') {
            // Empty pieces between adjacent separators are skipped, but a piece of blanks is kept
            // and makes ParseFloat throw if it is among the first three.
            if (i > start) pieces.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() < 3) throw std::invalid_argument("expected three numbers in '" + std::string(s) + "'");
    return {ParseFloat(pieces[0], s) / 1000.0f, ParseFloat(pieces[1], s) / 1000.0f,
            ParseFloat(pieces[2], s) / 1000.0f};
}

std::string CommonTools::Vector3ToString(const Vector3& v, int /*count*/) {
    return "(" + FormatRounded(v.x * 1000.0f) + ", " + FormatRounded(v.y * 1000.0f) + ", " +
           FormatRounded(v.z * 1000.0f) + ")";
}

bool CommonTools::AreColorsSimilar(const Color& c1, const Color& c2, int threshold) {
    float dr = c1.r - c2.r, dg = c1.g - c2.g, db = c1.b - c2.b;
    float sum = dr * dr + dg * dg + db * db;
    double d = std::sqrt(static_cast<double>(sum));
    // With threshold 10 the limit is about 0.039, so a red difference of 0.02 alone passes;
    // threshold 0 rejects even equal colours.
    return d < static_cast<double>(static_cast<float>(threshold) / 255.0f);
}

void CommonTools::Logger(std::string_view message, const engine::Node* context) {
    engine::Log::Info(message, context ? context->Path() : std::string());
}

}  // namespace cubefill
