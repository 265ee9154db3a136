// The game's sounds as the game gets them: from the built data, through the resource cache and the
// engine's decoder. Lengths, headroom, balance between them and the music's loop seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "shipped_sounds.h"
#include "sound_levels.h"

namespace {

constexpr double kCeilingDb = -1.0;

struct Bounds {
    const char* key;
    double minSeconds, maxSeconds;
};

// "Sounds/anniu.wav" reads anniu_wav.
std::string SoundName(const Bounds& b) {
    std::string name = b.key;
    name = name.substr(name.rfind('/') + 1);
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}
void PrintTo(const Bounds& b, std::ostream* os) {
    *os << SoundName(b);
}

const Bounds kAllSounds[] = {
    {kClick, 0.03, 1.0},       {kBlockLanded, 0.03, 1.0},   {kWrongDrop, 0.03, 1.0},
    {kWaveCleared, 0.03, 1.0}, {kLevelComplete, 0.03, 3.0}, {kMusic, 60.0, 600.0},
};
const char* const kEffects[] = {kClick, kBlockLanded, kWrongDrop, kWaveCleared, kLevelComplete};

class EachSound : public ::testing::TestWithParam<Bounds> {};

TEST_P(EachSound, DecodesToAudibleSoundOfItsLengthUnderTheCeiling) {
    const Bounds& b = GetParam();
    const ShippedSound& s = LoadShippedSounds().Get(b.key);
    ASSERT_TRUE(s.loaded) << b.key << " did not load from the built data";
    EXPECT_TRUE(s.channels == 1 || s.channels == 2) << s.channels;
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_GE(s.Seconds(), b.minSeconds);
    EXPECT_LT(s.Seconds(), b.maxSeconds);
    EXPECT_LE(PeakDb(s.samples), kCeilingDb) << "no headroom: it may clip when mixed";
    EXPECT_GT(LoudestDb(s.samples, s.channels, s.sampleRate), -30.0) << "too quiet to be heard";
}

INSTANTIATE_TEST_SUITE_P(ShippedSounds, EachSound, ::testing::ValuesIn(kAllSounds),
                         [](const auto& info) { return SoundName(info.param); });

TEST(ShippedSounds, LoadWithoutAWarning) {
    const ShippedSounds& all = LoadShippedSounds();
    for (const std::string& e : all.errors) ADD_FAILURE() << e;
}

TEST(ShippedSounds, EffectsSoundAtOnceAndEndInSilence) {
    for (const char* key : kEffects) {
        SCOPED_TRACE(key);
        const ShippedSound& s = LoadShippedSounds().Get(key);
        ASSERT_TRUE(s.loaded);
        const size_t ch = static_cast<size_t>(s.channels);
        // Heard within 15 ms of the tap: no leading silence left by the encoder.
        const auto firstHeard =
            std::find_if(s.samples.begin(), s.samples.end(), [](float v) { return std::abs(v) > 0.01f; });
        ASSERT_NE(firstHeard, s.samples.end());
        EXPECT_LT(static_cast<double>(firstHeard - s.samples.begin()) / ch / s.sampleRate, 0.015);
        // Starts from and falls back to silence: no click at either end.
        EXPECT_LT(std::abs(s.samples.front()), 0.01f);
        const size_t tail = static_cast<size_t>(s.sampleRate / 200) * ch;  // 5 ms
        EXPECT_LT(PeakDb({s.samples.end() - static_cast<std::ptrdiff_t>(tail), s.samples.end()}), -50.0);
    }
}

TEST(ShippedSounds, EffectsAreAboutEquallyLoud) {
    double quietest = 0.0, loudest = -200.0;
    for (const char* key : kEffects) {
        const ShippedSound& s = LoadShippedSounds().Get(key);
        ASSERT_TRUE(s.loaded) << key;
        const double db = LoudestDb(s.samples, s.channels, s.sampleRate);
        quietest = std::min(quietest, db);
        loudest = std::max(loudest, db);
    }
    EXPECT_LE(loudest - quietest, 3.0) << "effects from " << quietest << " to " << loudest << " dBFS";
}

TEST(ShippedSounds, MusicIsClearlyQuieterThanEveryEffect) {
    const ShippedSound& music = LoadShippedSounds().Get(kMusic);
    ASSERT_TRUE(music.loaded);
    const double musicRms = RmsDb(music.samples, music.channels);
    const double musicLoudest = LoudestDb(music.samples, music.channels, music.sampleRate);
    for (const char* key : kEffects) {
        const ShippedSound& s = LoadShippedSounds().Get(key);
        ASSERT_TRUE(s.loaded) << key;
        const double effect = LoudestDb(s.samples, s.channels, s.sampleRate);
        EXPECT_LE(musicRms, effect - 6.0) << key;
        EXPECT_LT(musicLoudest, effect) << key << ": the music's loudest moment drowns it";
    }
}

TEST(ShippedSounds, MusicEndLeadsIntoItsStart) {
    const ShippedSound& music = LoadShippedSounds().Get(kMusic);
    ASSERT_TRUE(music.loaded);
    EXPECT_EQ(SeamFault(music.samples, music.channels, music.sampleRate), "");
}

TEST(ShippedSounds, MusicStartsFromSilenceWithoutAClick) {
    // The first time it plays there is nothing before it: its first sample is a step from zero.
    const ShippedSound& music = LoadShippedSounds().Get(kMusic);
    ASSERT_TRUE(music.loaded);
    ASSERT_GE(music.samples.size(), static_cast<size_t>(music.channels));
    for (int c = 0; c < music.channels; ++c)
        EXPECT_LT(std::abs(music.samples[static_cast<size_t>(c)]), 0.01f) << c;
}

// The seam check itself, on loops with known faults.
std::vector<float> Sine(double cycles, size_t frames) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(i) / frames));
    return out;
}

TEST(SeamCheck, PassesWholeCyclesAndCatchesACutAGapAndAKink) {
    constexpr int kRate = 44100;
    EXPECT_EQ(SeamFault(Sine(441, kRate * 2), 1, kRate), "");
    EXPECT_NE(SeamFault(Sine(441.25, kRate * 2), 1, kRate), "") << "a quarter cycle short: a step";

    std::vector<float> gap = Sine(441, kRate * 2);
    gap.insert(gap.end(), kRate / 50, 0.0f);  // 20 ms of silence before the loop starts again
    EXPECT_NE(SeamFault(gap, 1, kRate), "");

    std::vector<float> kink = Sine(441, kRate * 2);
    for (size_t i = 0; i < kink.size() / 2; ++i)
        kink[i] = -kink[i];  // the value runs on, the slope turns at the join
    EXPECT_NE(SeamFault(kink, 1, kRate), "");

    // The shipped loop turned around in the middle: the seam moves to where the music was not made to join.
    const ShippedSound& music = LoadShippedSounds().Get(kMusic);
    ASSERT_TRUE(music.loaded);
    std::vector<float> cut(music.samples.begin(), music.samples.end() - 2 * 441 * music.channels);
    EXPECT_NE(SeamFault(cut, music.channels, music.sampleRate), "") << "20 ms cut off the end";
}

}  // namespace
