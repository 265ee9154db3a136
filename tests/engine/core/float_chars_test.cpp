// The strtof/snprintf versions the web build uses must read and write floats exactly as the standard
// library's from_chars/to_chars do on the desktop.
#include "engine/core/float_chars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(FloatChars, ReadsAsFromCharsDoes) {
    // Many of these are inputs on which strtof is more lenient than from_chars: it skips leading
    // blanks, takes a plus sign and reads hexadecimal. The others cover incomplete exponents,
    // special values, results too large or too small for a float, and rounding: 16777217 lies
    // halfway between two floats and reads as 16777216.
    for (const std::string text : {"0",
                                   "1",
                                   "-1",
                                   "0.5",
                                   "3.14159",
                                   "1e10",
                                   "1E-5",
                                   "-0",
                                   "123abc",
                                   "",
                                   "-",
                                   "+1",
                                   " 1",
                                   "\t2",
                                   "abc",
                                   "0x1p3",
                                   "-0x10",
                                   ".5",
                                   "5.",
                                   "1e",
                                   "1e+",
                                   "inf",
                                   "-infinity",
                                   "nan",
                                   "1e40",
                                   "1e-50",
                                   "340282346638528859811704183484516925440",
                                   "0.30000001192092896",
                                   "16777217"}) {
        // from_chars leaves its output untouched when it fails. Starting both from the same odd
        // value lets the comparison below show that the replacement does so too, as for "abc" or
        // "1e40".
        float expected = 42.0f, got = 42.0f;
        const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
        const auto have = FloatFromCharsByStrtof(text.data(), text.data() + text.size(), got);
        EXPECT_EQ(have.ec, want.ec) << '"' << text << '"';
        // The end of the number must agree as well: 3 for "123abc", 1 for "1e+", whose exponent
        // has no digits, and 1 for "0x1p3", of which only the zero is read.
        EXPECT_EQ(have.ptr - text.data(), want.ptr - text.data()) << '"' << text << '"';
        // NaN is unequal even to itself, so it can't go through EXPECT_EQ.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << '"' << text << '"';
        else
            EXPECT_EQ(got, expected) << '"' << text << '"';
    }
}

TEST(FloatChars, WritesTheShortestTextThatReadsBack) {
    // Covers both fixed and exponent notation, values with no exact decimal form, and the ends of
    // the range down to the smallest denormal.
    for (const float value :
         {0.0f, 1.0f, -1.0f, 0.1f, 0.3f, 1.0f / 3.0f, 3.14159265f, 1e10f, 1.5e-7f, 16777216.0f, 123456.789f,
          std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()}) {
        char want[64], have[64];
        const auto w = std::to_chars(want, want + sizeof want, value);
        const auto h = FloatToCharsBySnprintf(have, have + sizeof have, value);
        ASSERT_EQ(h.ec, std::errc()) << value;
        // Neither function writes a terminating zero, so the text's length has to come from the
        // returned pointer.
        const std::string wanted(want, w.ptr), written(have, h.ptr);
        EXPECT_EQ(written, wanted);
    }
    // Even the shortest form, "0.125", needs five characters. A buffer that is too short must be
    // reported, not filled with a cut-off number.
    char tiny[3];
    EXPECT_EQ(FloatToCharsBySnprintf(tiny, tiny + sizeof tiny, 0.125f).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace engine
