// The game's short sounds: AudioManager::PlayUIAudio with clips from real bundles through the resource cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/audio_manager.h"
#include "engine/assets/asset.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "resources/crc32.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using engine::AudioClip;
using engine::AudioSource;

namespace {

// Plays short UI sounds through the audio manager on a null audio device and checks the state of
// its single channel. SetUp packs two silent WAV files into bundles under the sound paths, so a
// play request runs from path through resource cache to clip and source. Time passes in Frames
// calls, and the frame counts fit steps of about 1/60 s. The clips differ in length, 0.5 s and 1
// s, so a test can tell from the moment of silence which one was playing.
constexpr const char* kClick = "Assets_puzzle/Wav/anniu.wav";
constexpr const char* kPlaced = "Assets_puzzle/Wav/zhengque.wav";

// Writes the lowest byte first whatever the host's byte order: 8000 is 0x1F40 and comes out as 40
// 1F 00 00. A 32-bit value allows at most 4 bytes, as shifting by 32 is undefined.
void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A silent 16-bit mono PCM WAV file of that length.
std::string SilentWav(float seconds, uint32_t sampleRate = 8000) {
    // The sample count is cut to a whole number before doubling, so the data never ends in half a
    // sample: 0.5 s gives 4000 samples and 8000 bytes.
    const auto dataBytes = static_cast<uint32_t>(seconds * static_cast<float>(sampleRate)) * 2;
    std::string wav = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36: 8036 for
    // the half-second clip.
    PutLittleEndian(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);              // format chunk size
    PutLittleEndian(wav, 1, 2);               // PCM
    PutLittleEndian(wav, 1, 2);               // channels
    PutLittleEndian(wav, sampleRate, 4);      // sample rate
    PutLittleEndian(wav, sampleRate * 2, 4);  // bytes per second
    PutLittleEndian(wav, 2, 2);               // bytes per frame
    PutLittleEndian(wav, 16, 2);              // bits per sample
    wav += "data";
    PutLittleEndian(wav, dataBytes, 4);
    wav.append(dataBytes, '\0');
    return wav;
}

class AudioManagerUiTest : public ResourceFixture {
  protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        engine::AudioDevice::Get().OpenNull();
        AddAsset(kClick, "sound", SilentWav(0.5f));
        AddAsset(kPlaced, "sound", SilentWav(1.0f));
        StartFramework();
        audio = host->GetNode()->AddComponent<AudioManager>();
        Frames(1);
    }
    void TearDown() override {
        // The device closes last, so it is still open while the base fixture cleans up.
        ResourceFixture::TearDown();
        engine::AudioDevice::Get().Close();
    }

    // Looks the path's CRC32 up without loading anything, so the check itself cannot fill the
    // cache.
    static bool Cached(const std::string& key) {
        return ResourceManager::Instance()->AssetDic().contains(CRC32::GetCRC32(key));
    }
    AudioSource* Single() const { return audio->SingleSource(); }

    AudioManager* audio = nullptr;
};

}  // namespace

TEST_F(AudioManagerUiTest, WithSoundOffNothingIsLoadedOrPlayed) {
    bool soundOn = false;
    // Captured by reference, so changing soundOn below reaches the manager without setting the
    // hook again.
    audio->soundEnabled = [&] { return soundOn; };
    audio->PlayUIAudio(kClick);
    EXPECT_FALSE(Cached(kClick));
    EXPECT_EQ(Single()->Clip(), nullptr);
    EXPECT_FALSE(Single()->IsPlaying());

    soundOn = true;
    audio->PlayUIAudio(kClick);
    EXPECT_TRUE(Cached(kClick));
    EXPECT_TRUE(Single()->IsPlaying());
}

TEST_F(AudioManagerUiTest, AnEmptyHookCountsAsSoundOn) {
    audio->soundEnabled = nullptr;
    audio->PlayUIAudio(kClick);
    EXPECT_TRUE(Single()->IsPlaying());
}

TEST_F(AudioManagerUiTest, PlaysOnceAtNormalSpeedOnTheSingleChannel) {
    AudioClip* earlier = ResourceManager::Instance()->LoadResource<AudioClip>(kPlaced);
    ASSERT_NE(earlier, nullptr);
    // Leaves the channel looping at double speed, so the checks below fail if PlayUIAudio keeps
    // old settings.
    audio->PlaySingleSound(earlier, true, 2);
    audio->PlayUIAudio(kClick);
    AudioClip* click = ResourceManager::Instance()->LoadResource<AudioClip>(kClick);
    EXPECT_EQ(Single()->Clip(), click);
    EXPECT_FALSE(Single()->Loop());
    EXPECT_FLOAT_EQ(Single()->Pitch(), 1);
    EXPECT_TRUE(audio->MultipleSources().empty()) << "short sounds use only the single channel";
    // 25 frames are about 0.42 s and 35 about 0.58 s, on either side of the clip's 0.5 s. At
    // double speed it would have ended by now; looping, it would never stop.
    Frames(25);
    EXPECT_TRUE(Single()->IsPlaying());
    Frames(10);
    EXPECT_FALSE(Single()->IsPlaying());
}

TEST_F(AudioManagerUiTest, TheSecondSoundCutsTheFirst) {
    audio->PlayUIAudio(kPlaced);
    // These 10 frames and the 35 below make about 0.75 s, less than the first clip's full second.
    Frames(10);
    audio->PlayUIAudio(kClick);
    EXPECT_EQ(Single()->Clip(), ResourceManager::Instance()->LoadResource<AudioClip>(kClick));
    // The click is half a second: had the first sound gone on, something would still play after it.
    Frames(35);
    EXPECT_FALSE(Single()->IsPlaying());
    EXPECT_FALSE(audio->BackgroundSource()->IsPlaying());
}

// The callback stays with the channel, not with the clip it was given for: cutting the click
// neither runs nor drops it.
TEST_F(AudioManagerUiTest, APendingCallbackRunsWhenTheInterruptingSoundEnds) {
    int ended = 0;
    audio->PlaySingleSound(ResourceManager::Instance()->LoadResource<AudioClip>(kClick), false, 1,
                           [&] { ++ended; });
    Frames(10);
    audio->PlayUIAudio(kPlaced);
    // 60 frames after the click began, well past its own 0.5 s, but only 50 into the second sound.
    Frames(50);
    EXPECT_EQ(ended, 0) << "the one-second sound still plays";
    Frames(15);
    EXPECT_EQ(ended, 1);
}

// The failed load must be noticed before the source is touched, or the clip already playing would
// be lost.
TEST_F(AudioManagerUiTest, AMissingSoundIsLoggedAndLeavesThePlayingOneAlone) {
    audio->PlayUIAudio(kPlaced);
    audio->PlayUIAudio("Assets_puzzle/Wav/none.wav");
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "Assets_puzzle/Wav/none.wav"));
    EXPECT_EQ(Single()->Clip(), ResourceManager::Instance()->LoadResource<AudioClip>(kPlaced));
    EXPECT_TRUE(Single()->IsPlaying());
}
