// The sounds in a game: the start scene, played by the autoplay bot through level 1 and on to the
// next, with OpenAL mixing into a loopback device. Every sound the flow starts is in what comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "ads/ad_overlay.h"
#include "audio/audio_manager.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/object.h"
#include "engine/scene/world.h"
#include "game/autoplay_bot.h"
#include "game/game_components.h"
#include "game/start_scene.h"
#include "resources/asset_bundle_manager.h"
#include "resources/config_manager.h"
#include "resources/object_manager.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"
#include "shipped_sounds.h"

using namespace cubefill;

#ifndef CUBEFILL_DATA_DIR
#error "link the suite with cubefill_test_data (tools/CMakeLists.txt) for CUBEFILL_DATA_DIR"
#endif

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;

namespace {

constexpr int kRate = 44100;
constexpr size_t kFrameSamples = kRate / 60;  // one game frame of sound: 735 frames

// One sound the flow started, and where in the output it began.
struct Played {
    std::string key;
    engine::Ref<AudioClip> clip;
    size_t at = 0;     // output frame where it starts
    size_t until = 0;  // output frame where it stopped or was cut
};

// The clip's samples come decoded (the music is a streamed clip, kept encoded).
double Likeness(const std::vector<float>& out, size_t from, const AudioClip& clip, size_t clipFrom,
                size_t frames) {
    const size_t ch = static_cast<size_t>(clip.Channels());
    const std::vector<int16_t> pcm = clip.DecodedPcm();
    double hm = 0, hh = 0, mm = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double h = out[(from + i) * 2];
        const double m = pcm[(clipFrom + i) * ch] / 32767.0;
        hm += h * m;
        hh += h * h;
        mm += m * m;
    }
    return hh > 0 && mm > 0 ? hm / std::sqrt(hh * mm) : 0.0;
}

class SoundsInPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason;
        if (!AudioDevice::LoopbackSupported(&reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(AudioDevice::Get().OpenLoopback(kRate, 2)) << AudioDevice::Get().LastError();
        saveDir_ = std::filesystem::temp_directory_path() / ("cubefill-sounds-" + std::to_string(::getpid()));
        std::filesystem::create_directories(saveDir_);
        engine::Paths::SetSaveFolder(saveDir_.string());
        engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
        ResetResourceSingletons();
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
    }
    void TearDown() override {
        ResetResourceSingletons();
        engine::Paths::SetDataFolder("");
        engine::Paths::SetSaveFolder("");
        AudioDevice::Get().Close();
        std::error_code ec;
        std::filesystem::remove_all(saveDir_, ec);
    }

    // One game frame, then its sound; notes every sound the single channel starts.
    void Step() {
        world.RunFrames(1);
        auto* audio = AudioManager::Instance();
        AudioSource* single = audio ? audio->SingleSource() : nullptr;
        if (single) {
            AudioClip* clip = single->Clip();
            const bool playing = single->IsPlaying();
            const bool started =
                playing && clip && (clip != lastClip_ || !wasPlaying_ || single->Time() + 1e-4f < lastTime_);
            if ((started || !playing) && !played.empty() && played.back().until == 0)
                played.back().until = out.size() / 2;
            if (started) played.push_back({clip->Name(), engine::Ref<AudioClip>(clip), out.size() / 2, 0});
            lastClip_ = clip;
            wasPlaying_ = playing;
            lastTime_ = single->Time();
        }
        AudioSource* background = audio ? audio->BackgroundSource() : nullptr;
        if (background && background->IsPlaying() && background->Clip() && !music) {
            music = engine::Ref<AudioClip>(background->Clip());
            musicAt = out.size() / 2;
        }
        const size_t at = out.size();
        out.resize(at + kFrameSamples * 2);
        ASSERT_TRUE(AudioDevice::Get().RenderLoopback(out.data() + at, static_cast<int>(kFrameSamples)));
    }

    engine::World world;
    engine::ScopedLogCapture log;
    std::vector<float> out;  // interleaved stereo, 735 frames per game frame
    std::vector<Played> played;
    engine::Ref<AudioClip> music;
    size_t musicAt = 0;

  private:
    std::filesystem::path saveDir_;
    AudioClip* lastClip_ = nullptr;
    bool wasPlaying_ = false;
    float lastTime_ = 0.0f;
};

TEST_F(SoundsInPlayTest, ALevelPlayedThroughSoundsEverySoundOfItsFlow) {
    InstallGame();
    ASSERT_NE(BuildStartScene(world), nullptr);
    InstallAdPresenter(AdPresentation::Instant);
    engine::Node* botNode = world.CreateNode("AutoplayBot");
    botNode->SetKeptAcrossLoads(true);
    AutoplayBot* bot = botNode->AddComponent<AutoplayBot>();
    bot->levels = 1;
    bot->levelTimeLimit = 120.0;
    for (int frame = 0; frame < 60 * 150 && !bot->Done(); ++frame) Step();
    // The next level loads and waits for the player: the last tap's sound, then the music alone.
    for (int frame = 0; frame < 150; ++frame) Step();
    ASSERT_TRUE(bot->Succeeded()) << "the bot did not finish level 1";

    std::set<std::string> keys;
    for (const Played& p : played) keys.insert(p.key);
    for (const char* key : {kClick, kBlockLanded, kWaveCleared, kLevelComplete})
        EXPECT_TRUE(keys.contains(key)) << key << " never played";
    ASSERT_TRUE(music) << "no music";
    EXPECT_EQ(music->Name(), kMusic);

    // Each sound is what one hears while it sounds (its loudest 100 ms, unless the next sound cut it
    // before then: then its first 50 ms), over the music.
    const size_t end = out.size() / 2;
    for (const Played& p : played) {
        SCOPED_TRACE(p.key + " at " + std::to_string(static_cast<double>(p.at) / kRate) + " s");
        const size_t span =
            std::min<size_t>((p.until ? p.until : end) - p.at, static_cast<size_t>(p.clip->FrameCount()));
        if (span < kRate / 20) continue;  // cut at once: nothing to hear
        const size_t window = std::min<size_t>(kRate / 10, span);
        const size_t from = LoudestStart(*p.clip.Get(), span, window);
        EXPECT_GT(Likeness(out, p.at + from, *p.clip.Get(), from, window), 0.8);
    }
    // The music where no effect plays: the second after the last sound.
    const size_t quietFrom =
        std::max(musicAt, played.empty() ? musicAt : (played.back().until ? played.back().until : end));
    ASSERT_LE(quietFrom + kRate, end);
    const size_t musicFrom = (quietFrom - musicAt) % static_cast<size_t>(music->FrameCount());
    ASSERT_LE(musicFrom + kRate, static_cast<size_t>(music->FrameCount()));
    EXPECT_GT(Likeness(out, quietFrom, *music.Get(), musicFrom, kRate), 0.8) << "the music is not what plays";
}

}  // namespace
