// Long clips kept encoded and decoded as they play, heard through a loopback device: they must sound as
// the same clip decoded in memory does, across their loop point too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_decoder.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/voice_stream.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
// Frames held by a full queue. Tests use it to outlast what was queued at the start, so that
// refilling is exercised as well.
constexpr int kQueued = VoiceStream::kBuffers * VoiceStream::kBufferFrames;

// Appends the low bytes of v, least significant first, as WAV requires whatever the machine's own
// byte order: 0x0102 in two bytes becomes 02 01.
void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A 16-bit stereo WAV file of noise, each channel its own, so that any sample dropped, repeated or
// swapped shows.
std::string NoiseWav(int frames, std::vector<int16_t>* pcm) {
    // Two samples for every frame, left then right.
    pcm->resize(static_cast<size_t>(frames) * 2);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (int16_t& s : *pcm) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits give 0 to 65535, halved to 0 to 32767 and shifted to -16384 to 16383.
        // That is half of full scale, with an RMS near 0.29 once read as floats, which is why the
        // tests take more than 0.2 as proof of sound.
        s = static_cast<int16_t>(static_cast<int32_t>(state >> 16) / 2 - 16384);
    }
    std::string wav = "RIFF";
    const uint32_t data = static_cast<uint32_t>(pcm->size() * 2);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36. For 50000 frames the data is 200000 bytes and the field
    // holds 200036.
    PutLe(wav, 36 + data, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 2, 2);
    PutLe(wav, kRate, 4);
    // Bytes per second: a frame is two channels of two bytes, so 4 bytes at 48000 frames a second
    // make 192000. The next field is that frame size, then the bits per sample.
    PutLe(wav, kRate * 4, 4);
    PutLe(wav, 4, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, data, 4);
    for (int16_t s : *pcm) PutLe(wav, static_cast<uint16_t>(s), 2);
    return wav;
}

struct StreamedAudioTest : ::testing::Test {
    // Needs no sound hardware: the loopback device hands the mixed output to the test. Where it
    // isn't supported the test is skipped, not failed. Simulated time keeps the world's frames
    // independent of how fast the test runs.
    void SetUp() override {
        std::string reason;
        if (!AudioDevice::LoopbackSupported(&reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(AudioDevice::Get().OpenLoopback(kRate, 2)) << AudioDevice::Get().LastError();
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        world.MakeCurrent();
        source = world.CreateNode("speaker")->AddComponent<AudioSource>();
        // Sound must start at the Play call of a test, or the frames rendered could not be matched
        // to positions in the clip.
        source->playOnAwake = false;
    }
    // Closes the device while the world, the source and the clips still exist, since fixture
    // members are destroyed afterwards. It also runs after a skipped SetUp.
    void TearDown() override {
        SetStreamedAudioBytes(kStreamedAudioBytes);
        AudioDevice::Get().Close();
    }

    // The same file decoded as a clip in memory and as a streamed one.
    void Decode(int frames) {
        // The first limit keeps the clip decoded, the second of 1024 bytes is far below the 40000
        // of even a 10000-frame clip. A failed ASSERT leaves only this helper, so the calling test
        // goes on.
        const std::string wav = NoiseWav(frames, &pcm);
        std::string error;
        SetStreamedAudioBytes(kStreamedAudioBytes);
        inMemory = DecodeAudio("noise.wav", wav, &error);
        ASSERT_NE(inMemory, nullptr) << error;
        SetStreamedAudioBytes(1024);
        streamed = DecodeAudio("noise.wav", wav, &error);
        ASSERT_NE(streamed, nullptr) << error;
        ASSERT_FALSE(inMemory->IsStreamed());
        ASSERT_TRUE(streamed->IsStreamed());
        ASSERT_TRUE(streamed->Pcm().empty()) << "a streamed clip keeps no samples";
        ASSERT_EQ(streamed->FrameCount(), frames);
    }
    // Pulls the given number of stereo frames from the device. With feed false the stream's queue
    // isn't topped up while rendering, as if the process had stalled.
    std::vector<float> Render(int frames, bool feed = true) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(AudioDevice::Get().RenderLoopback(out.data(), frames, feed));
        return out;
    }
    // Plays the clip looping and records the output and the source's time every `step` frames.
    std::vector<float> PlayLooping(AudioClip* clip, int frames, int step, std::vector<float>* times) {
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play();
        std::vector<float> out;
        // Whole steps are rendered, so the output is rounded up to a multiple of step, equally for
        // both clips.
        for (int at = 0; at < frames; at += step) {
            const std::vector<float> part = Render(step);
            out.insert(out.end(), part.begin(), part.end());
            times->push_back(source->Time());
            // A world frame is 1/60 s, or 800 audio frames, but four steps are rendered between
            // two of them. The source's time must therefore follow the audio rendered, not the
            // world's clock.
            if (at % (step * 4) == 0) world.RunFrames(1);
        }
        source->Stop();
        // Without this, the remains of one clip would sound at the start of the next one's
        // recording and spoil the comparison.
        Render(4096);  // the stopped source's tail
        return out;
    }
    // The start is an index into interleaved samples, so it is twice the frame number. A range
    // with nothing in it gives 0 instead of dividing by zero.
    static double Rms(const std::vector<float>& v, size_t from = 0) {
        double sum = 0;
        for (size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
        return v.size() > from ? std::sqrt(sum / double(v.size() - from)) : 0.0;
    }

    World world;
    AudioSource* source = nullptr;
    std::vector<int16_t> pcm;
    // Declared after the world, so the clips are destroyed before it and the source can outlive
    // the clip it was given.
    std::unique_ptr<AudioClip> inMemory;
    std::unique_ptr<AudioClip> streamed;
};

TEST_F(StreamedAudioTest, AStreamedClipDecodesToTheSamplesOfTheClipInMemory) {
    Decode(50000);
    EXPECT_EQ(inMemory->Pcm(), pcm);
    EXPECT_EQ(streamed->DecodedPcm(), pcm);
    EXPECT_EQ(streamed->SampleRate(), kRate);
    EXPECT_EQ(streamed->Channels(), 2);
}

// Shorter than one of the stream's buffers (several loop points in each), and longer than one but no
// multiple of it (loop points and buffer ends apart), over more than the whole queue.
TEST_F(StreamedAudioTest, ALoopingStreamedClipSoundsAsTheClipInMemoryAcrossItsLoopPoints) {
    for (int frames : {10000, 50000}) {
        SCOPED_TRACE(frames);
        Decode(frames);
        constexpr int kStep = 1000;
        const int length = 2 * kQueued + 20000;
        std::vector<float> memoryTimes, streamTimes;
        const std::vector<float> heard = PlayLooping(inMemory.get(), length, kStep, &memoryTimes);
        const std::vector<float> streamedHeard = PlayLooping(streamed.get(), length, kStep, &streamTimes);
        ASSERT_EQ(heard.size(), streamedHeard.size());
        EXPECT_GT(Rms(heard, 4096), 0.2) << "the clip in memory was not heard";
        size_t worstAt = 0;
        double worst = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            if (std::abs(heard[i] - streamedHeard[i]) > worst) {
                worst = std::abs(heard[i] - streamedHeard[i]);
                // Two samples make a frame, so halving the index gives the frame to report.
                worstAt = i / 2;
            }
        EXPECT_LT(worst, 1e-5) << "at output frame " << worstAt << " (clip frame " << worstAt % frames << ")";
        ASSERT_EQ(memoryTimes.size(), streamTimes.size());
        for (size_t i = 0; i < memoryTimes.size(); ++i) {
            // The time was read after the step was rendered, hence i + 1. With a clip of 10000
            // frames, i = 12 stands for 13000 frames, which wraps to 3000 and gives 0.0625 s. The
            // tolerance is one and a half frames.
            const double expected = double(((i + 1) * kStep) % static_cast<size_t>(frames)) / kRate;
            ASSERT_NEAR(streamTimes[i], expected, 1.5 / kRate) << "after " << (i + 1) * kStep << " frames";
            ASSERT_NEAR(memoryTimes[i], expected, 1.5 / kRate) << "after " << (i + 1) * kStep << " frames";
        }
    }
}

TEST_F(StreamedAudioTest, AStreamedClipThatDoesNotLoopEndsAfterItsLengthAndGivesItsVoiceBack) {
    Decode(kQueued + 30000);  // more than the first queue holds
    source->SetClip(streamed.get());
    source->Play();
    // Stops 1000 frames before the clip's end, so the source must still be playing, and the last
    // 2000 samples checked below are those 1000 frames before this point.
    const std::vector<float> during = Render(kQueued + 29000);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(Rms(during, during.size() - 2000), 0.2) << "the end of the clip was not heard";
    const std::vector<float> after = Render(8000);
    // The clip ends 1000 frames into this part. Checking from frame 2000 leaves another 1000 for
    // the output to settle.
    EXPECT_LT(Rms(after, 2 * 2000), 1e-6) << "sound after the clip's end";
    EXPECT_FALSE(source->IsPlaying());
    world.RunFrames(1);
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
}

// A stalled process lets the queue run dry; the next frame plays on from where the sound stood.
TEST_F(StreamedAudioTest, AStreamThatRanDryPlaysOnWhereItStoodAtTheNextFrame) {
    Decode(50000);
    source->SetClip(streamed.get());
    source->SetLoop(true);
    source->Play();
    // Unfed, the device can play only what Play queued, so silence is expected after kQueued
    // frames, checked with a margin of 1000.
    const std::vector<float> stalled = Render(kQueued + 10000, false);
    EXPECT_LT(Rms(stalled, 2 * static_cast<size_t>(kQueued + 1000)), 1e-6) << "the queue did not run dry";
    world.RunFrames(1);
    EXPECT_TRUE(source->IsPlaying());
    // The 10000 silent frames don't count: the position stays at the end of the queued sound,
    // wrapped to the clip's length.
    EXPECT_NEAR(source->Time(), double(kQueued % 50000) / kRate, 1.5 / kRate);
    const std::vector<float> resumed = Render(4000);
    EXPECT_GT(Rms(resumed, 2000), 0.2) << "the music did not come back";
    // The sum isn't wrapped, so the remainder has to leave at least 4000 frames before the loop
    // point. Keep that in mind when changing the buffer sizes or the clip's length.
    EXPECT_NEAR(source->Time(), double(kQueued % 50000 + 4000) / kRate, 1.5 / kRate);
}

TEST_F(StreamedAudioTest, DestroyingAStreamedClipStopsItsSound) {
    ScopedLogCapture log;
    Decode(50000);
    source->SetClip(streamed.get());
    source->SetLoop(true);
    source->Play();
    Render(2000);
    // The source still refers to the clip while it is playing. The following world frame must find
    // it stopped, its voice returned and no error logged.
    streamed.reset();
    world.RunFrames(1);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
    EXPECT_LT(Rms(Render(8000), 2 * 2000), 1e-6);
    EXPECT_EQ(log->Count(LogSeverity::Error), 0u);
}

}  // namespace
