// The shipped sounds played the way the game plays them (the audio manager, clips from the built data
// through the resource cache) and heard in what OpenAL mixes, through a loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"
#include "resources/asset_bundle_manager.h"
#include "resources/config_manager.h"
#include "resources/framework_boot.h"
#include "resources/object_manager.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"
#include "shipped_sounds.h"
#include "sound_levels.h"

using namespace cubefill;

#ifndef CUBEFILL_DATA_DIR
#error "link the suite with cubefill_test_data (tools/CMakeLists.txt) for CUBEFILL_DATA_DIR"
#endif

using engine::AudioClip;
using engine::AudioDevice;

namespace {

constexpr int kRate = 44100;  // the clips' rate: OpenAL plays them sample for sample
const char* const kEffects[] = {kClick, kBlockLanded, kWrongDrop, kWaveCleared, kLevelComplete};

// Adds nothing to Component: it is there so that the resource framework can be given a component
// on the root node.
class PlaybackRoot : public engine::Component {};

// One channel of interleaved stereo.
std::vector<double> Channel(const std::vector<float>& stereo, int channel, size_t from, size_t frames) {
    std::vector<double> out(frames);
    for (size_t i = 0; i < frames; ++i) out[i] = stereo[(from + i) * 2 + static_cast<size_t>(channel)];
    return out;
}

// How much of `heard` is `made`: the normalised correlation (1 = the same sound at some level).
double Likeness(const std::vector<double>& heard, const std::vector<double>& made) {
    // Dividing by both energies cancels any constant gain, so volume does not matter, but an
    // inverted copy gives -1. If either side is silent the ratio has no value and 0 is returned,
    // which fails every threshold here.
    double hm = 0, hh = 0, mm = 0;
    for (size_t i = 0; i < std::min(heard.size(), made.size()); ++i) {
        hm += heard[i] * made[i];
        hh += heard[i] * heard[i];
        mm += made[i] * made[i];
    }
    return hh > 0 && mm > 0 ? hm / std::sqrt(hh * mm) : 0.0;
}

// Where the clip's loudest 100 ms (of its first channel) begin.
size_t LoudestWindow(AudioClip* clip) {
    const size_t frames = static_cast<size_t>(clip->FrameCount());
    // A clip shorter than 100 ms is taken whole; callers must shorten their window in the same
    // way.
    return LoudestStart(*clip, frames, std::min<size_t>(kRate / 10, frames));
}

class SoundsPlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason;
        // Skipping returns from SetUp here, so audio stays null and the test body does not run,
        // but TearDown still does.
        if (!AudioDevice::LoopbackSupported(&reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(AudioDevice::Get().OpenLoopback(kRate, 2)) << AudioDevice::Get().LastError();
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        // The data folder has to be set before the framework starts, which looks for the built
        // data.
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        ResetResourceSingletons();
        auto* root = world.CreateNode("GameRoot")->AddComponent<PlaybackRoot>();
        ASSERT_TRUE(InitResourceFramework(root)) << "no built data in " << CUBEFILL_DATA_DIR;
        audio = root->GetNode()->AddComponent<AudioManager>();
        world.RunFrames(1);  // the manager's first frame stops everything
    }
    // Runs before the fixture's members are destroyed, so the world still exists while the
    // singletons are reset and the device closes.
    void TearDown() override {
        ResetResourceSingletons();
        engine::Paths::SetDataFolder("");
        AudioDevice::Get().Close();
    }

    std::vector<float> Render(size_t frames) {
        std::vector<float> out(frames * 2, 0.0f);
        constexpr size_t kChunk = 4096;
        for (size_t at = 0; at < frames; at += kChunk) {
            const int n = static_cast<int>(std::min(kChunk, frames - at));
            EXPECT_TRUE(AudioDevice::Get().RenderLoopback(out.data() + at * 2, n));
        }
        return out;
    }
    AudioClip* Clip(const char* key) { return ResourceManager::Instance()->LoadResource<AudioClip>(key); }
    // Mono clips: the samples; stereo clips: one channel. Decoded once per clip (the music is a streamed
    // clip, kept encoded).
    std::vector<double> Made(AudioClip* clip, int channel, size_t from, size_t frames) {
        auto [it, added] = decoded.try_emplace(clip);
        if (added) it->second = clip->DecodedPcm();
        const std::vector<int16_t>& pcm = it->second;
        const size_t ch = static_cast<size_t>(clip->Channels());
        const size_t total = static_cast<size_t>(clip->FrameCount());
        EXPECT_EQ(pcm.size(), total * ch);
        std::vector<double> out(frames);
        for (size_t i = 0; i < frames; ++i)
            out[i] = pcm[((from + i) % total) * ch + std::min<size_t>(channel, ch - 1)] / 32767.0;
        return out;
    }
    std::map<AudioClip*, std::vector<int16_t>> decoded;

    engine::World world;
    // Built with the fixture, before SetUp, so the start of the framework falls within its scope
    // too.
    engine::ScopedLogCapture log;
    AudioManager* audio = nullptr;
};

TEST_F(SoundsPlaybackTest, EachEffectIsHeardAsItWasMadeAndThenSilence) {
    for (const char* key : kEffects) {
        SCOPED_TRACE(key);
        AudioClip* clip = Clip(key);
        ASSERT_NE(clip, nullptr);
        const size_t frames = static_cast<size_t>(clip->FrameCount());
        audio->PlayUIAudio(key);
        // The extra 4410 frames carry the mix past the clip's end, so that one effect does not run
        // into the next one's measurement.
        const std::vector<float> out = Render(frames + kRate / 10);
        for (int channel : {0, 1})
            EXPECT_GT(Likeness(Channel(out, channel, 0, frames), Made(clip, 0, 0, frames)), 0.99) << channel;
        const std::vector<float> after(out.begin() + static_cast<std::ptrdiff_t>(frames * 2), out.end());
        EXPECT_LT(*std::max_element(after.begin(), after.end(),
                                    [](float a, float b) { return std::abs(a) < std::abs(b); }),
                  1e-4f);
        world.RunFrames(1);
        EXPECT_FALSE(audio->SingleSource()->IsPlaying());
    }
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(SoundsPlaybackTest, EffectsStandOutOverTheMusicWithoutClipping) {
    AudioClip* music = Clip(kMusic);
    ASSERT_NE(music, nullptr);
    audio->PlayBackgroundMusic(music, true, 1.0f);
    const std::vector<float> alone = Render(kRate * 2);
    // The limit is looser than for a lone effect because each ear gets a mix of the music's two
    // channels, while the comparison uses the first one alone.
    EXPECT_GT(Likeness(Channel(alone, 0, 0, kRate), Made(music, 0, 0, kRate)), 0.9) << "the music is heard";
    for (const char* key : kEffects) {
        SCOPED_TRACE(key);
        AudioClip* clip = Clip(key);
        ASSERT_NE(clip, nullptr);
        const size_t frames = static_cast<size_t>(clip->FrameCount());
        audio->PlayUIAudio(key);
        // The music is not restarted between effects, so each effect is measured over a later
        // passage of it.
        const std::vector<float> out = Render(frames);
        // While the effect sounds (its loudest 100 ms), it is what one hears, not the music.
        const size_t at = LoudestWindow(clip), window = std::min<size_t>(kRate / 10, frames);
        // With music unrelated to the effect, a likeness of 0.9 means that the music's RMS is
        // below about 0.48 of the effect's, some 6 dB under it.
        EXPECT_GT(Likeness(Channel(out, 0, at, window), Made(clip, 0, at, window)), 0.9)
            << "the effect is drowned by the music";
        // ASSERT ends the test at the first such sample instead of reporting thousands of them.
        for (float s : out) ASSERT_LT(std::abs(s), 1.0f) << "music and effect together clip";
    }
}

// The mix a player hears: each effect, played as the game plays it (the single channel at its volume),
// at least 12 dB louder than the music played as the game plays it (the looping background channel at
// its volume), both taken from what OpenAL mixes. The effect's loudness is its loudest 400 ms, the
// music's its integrated loudness over the whole loop, both K-weighted (LUFS-like).
constexpr double kEffectsOverMusicDb = 12.0;

TEST_F(SoundsPlaybackTest, EveryEffectIsAtLeast12DbLouderThanTheMusic) {
    AudioClip* music = Clip(kMusic);
    ASSERT_NE(music, nullptr);
    audio->PlayBackgroundMusic(music, true, 1.0f);
    const std::vector<float> loop = Render(static_cast<size_t>(music->FrameCount()));
    const Loudness musicLoudness = MeasureLoudness(loop, 2, kRate);
    audio->StopBackgroundMusic();
    world.RunFrames(1);
    Render(kRate / 10);
    std::printf("music (volume %.2f): integrated %.1f LUFS, loudest 400 ms %.1f LUFS\n",
                audio->BackgroundVolume(), musicLoudness.integrated, musicLoudness.loudestBlock);
    ASSERT_GT(musicLoudness.integrated, -60.0) << "the music was not heard";

    for (const char* key : kEffects) {
        SCOPED_TRACE(key);
        AudioClip* clip = Clip(key);
        ASSERT_NE(clip, nullptr);
        audio->PlayUIAudio(key);
        const std::vector<float> out = Render(static_cast<size_t>(clip->FrameCount()) + kRate / 2);
        world.RunFrames(1);
        const double effect = MeasureLoudness(out, 2, kRate).loudestBlock;
        std::printf("%-28s loudest 400 ms %.1f LUFS, %.1f dB over the music\n", key, effect,
                    effect - musicLoudness.integrated);
        EXPECT_GE(effect - musicLoudness.integrated, kEffectsOverMusicDb);
    }
}

// The loudness measure itself: a full-scale 997 Hz sine in one channel is -3.0 LUFS (the standard's
// reference), in both channels 0.0; 20 dB quieter is 20 less. Silence after a sound is gated out of the
// integrated loudness; a 100 ms sound alone is one block of its own length, and followed by silence its
// 400 ms block holds a quarter of the energy (6 dB less).
TEST(LoudnessMeasure, MatchesTheReferenceSineAndGatesSilence) {
    auto sine = [](double amplitude, size_t frames, bool both) {
        std::vector<float> out(frames * 2, 0.0f);
        for (size_t i = 0; i < frames; ++i) {
            const float v = static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * 997.0 * static_cast<double>(i) / kRate));
            out[i * 2] = v;
            out[i * 2 + 1] = both ? v : 0.0f;
        }
        return out;
    };
    EXPECT_NEAR(MeasureLoudness(sine(1.0, kRate * 2, false), 2, kRate).integrated, -3.01, 0.1);
    EXPECT_NEAR(MeasureLoudness(sine(1.0, kRate * 2, true), 2, kRate).integrated, 0.0, 0.1);
    EXPECT_NEAR(MeasureLoudness(sine(0.1, kRate * 2, true), 2, kRate).loudestBlock, -20.0, 0.1);
    std::vector<float> blip = sine(0.1, kRate / 10, true);
    EXPECT_NEAR(MeasureLoudness(blip, 2, kRate).loudestBlock, -20.0, 0.2);
    std::vector<float> withSilence = sine(0.1, kRate * 2, true);
    withSilence.resize(withSilence.size() + kRate * 2 * 2, 0.0f);
    // The blocks across the sound's end hold part of it (-1.2, -3 and -6 dB) and count; ungated, the
    // four seconds of silence would make it 4.8 dB less.
    EXPECT_NEAR(MeasureLoudness(withSilence, 2, kRate).integrated, -20.3, 0.2) << "silence counted";
    blip.resize(blip.size() + kRate * 2, 0.0f);
    EXPECT_NEAR(MeasureLoudness(blip, 2, kRate).loudestBlock, -20.0 - 10 * std::log10(4.0), 0.3)
        << "a 100 ms sound in a 400 ms block";
}

TEST_F(SoundsPlaybackTest, TheMusicPlaysOnOverItsLoopPointWithoutAGap) {
    AudioClip* music = Clip(kMusic);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->Channels(), 2);
    ASSERT_TRUE(music->IsStreamed()) << "the music is kept encoded and decoded as it plays";
    const size_t loop = static_cast<size_t>(music->FrameCount());
    audio->PlayBackgroundMusic(music, true, 1.0f);
    const std::vector<float> out = Render(loop + kRate);

    // What each ear hears is a mix of the clip's two channels at fixed gains: found on the first second,
    // it must hold across the loop point, where the loop's end is followed by its start.
    for (int ear : {0, 1}) {
        SCOPED_TRACE(ear);
        const std::vector<double> heard = Channel(out, ear, 0, kRate);
        const std::vector<double> l = Made(music, 0, 0, kRate), r = Made(music, 1, 0, kRate);
        double ll = 0, lr = 0, rr = 0, hl = 0, hr = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            ll += l[i] * l[i];
            lr += l[i] * r[i];
            rr += r[i] * r[i];
            hl += heard[i] * l[i];
            hr += heard[i] * r[i];
        }
        const double det = ll * rr - lr * lr;
        ASSERT_GT(det, 0.0);
        const double a = (hl * rr - hr * lr) / det, b = (hr * ll - hl * lr) / det;
        EXPECT_NEAR(a + b, audio->BackgroundVolume(), 0.05) << "the music is heard at its channel volume";

        const size_t from = loop - kRate / 10, frames = kRate / 5;  // 100 ms either side of the loop point
        const std::vector<double> across = Channel(out, ear, from, frames);
        const std::vector<double> endL = Made(music, 0, from, frames), endR = Made(music, 1, from, frames);
        double worst = 0;
        for (size_t i = 0; i < frames; ++i)
            worst = std::max(worst, std::abs(across[i] - a * endL[i] - b * endR[i]));
        EXPECT_LT(worst, 1e-3) << "what plays across the loop point is not the loop's end then its start";
    }
}

}  // namespace
