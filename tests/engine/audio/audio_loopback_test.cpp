/*
 * Plays sources through a loopback device and checks the samples that come out: level, silence,
 * balance between left and right, and the buffers held for clips. A test sets up a source, runs a
 * world frame where a moved node or listener has to reach the device, then renders and compares
 * the RMS of each channel with a value worked out from the sine's amplitude. Rendering moves the
 * sounds on, while RunFrames moves the world on, so a test has to drive the one it depends on. The
 * device is a single shared instance, opened and closed around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"

using namespace engine;
using audio_test::SineClip;

// What actually comes out of OpenAL, mixed into memory by a loopback device: needs no sound hardware.
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct LoopbackAudioTest : ::testing::Test {
    // The clips are made at this rate too, so at pitch 1 one clip frame becomes one output frame.
    static constexpr int kRate = 48000;
    static constexpr int kWarmUp = 1024;   // lets OpenAL's gain ramps settle
    static constexpr int kMeasure = 4800;  // 0.1 s: a whole number of 440 Hz cycles
    static constexpr float kAmplitude = 0.5f;

    // Both the skip and the failed assertion return early, but GoogleTest still calls TearDown, so
    // Close also runs on a device that was never opened here.
    void SetUp() override {
        std::string reason;
        if (!AudioDevice::LoopbackSupported(&reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(AudioDevice::Get().OpenLoopback(kRate, 2)) << AudioDevice::Get().LastError();
        world.GetClock().UseSimulatedTime(kFrame);
        world.MakeCurrent();
        source = world.CreateNode("speaker")->AddComponent<AudioSource>();
        // Cleared before a clip is set, so sound starts only where a test calls Play.
        source->playOnAwake = false;
        stereo = SineClip(2, kRate, 1.0f, kAmplitude);
        mono = SineClip(1, kRate, 1.0f, kAmplitude);
    }
    void TearDown() override { AudioDevice::Get().Close(); }

    std::vector<float> Render(int frames) {
        // The filler lies far outside the range of real samples, so frames left unwritten would
        // upset the levels instead of passing for silence.
        std::vector<float> out(static_cast<size_t>(frames) * 2, -9.0f);
        EXPECT_TRUE(AudioDevice::Get().RenderLoopback(out.data(), frames));
        return out;
    }
    // RMS of one channel of the next kMeasure frames, after a warm-up.
    std::pair<double, double> MeasureRms() {
        // The output is thrown away, but playing sounds still move on by these 1024 frames.
        Render(kWarmUp);
        const std::vector<float> out = Render(kMeasure);
        double sum[2] = {0, 0};
        // Samples are interleaved, so even indices are left and odd ones right. Each sum therefore
        // holds kMeasure samples, which is the divisor below.
        for (size_t i = 0; i < out.size(); ++i) sum[i % 2] += double(out[i]) * out[i];
        return {std::sqrt(sum[0] / kMeasure), std::sqrt(sum[1] / kMeasure)};
    }
    // A sine of peak A has an RMS of A / sqrt(2): at volume 1 that is 0.5 / 1.414, about 0.354.
    static double FullRms(double volume) { return volume * kAmplitude / std::sqrt(2.0); }

    World world;
    AudioSource* source = nullptr;
    std::unique_ptr<AudioClip> stereo;
    std::unique_ptr<AudioClip> mono;
};

TEST_F(LoopbackAudioTest, OutputLevelFollowsTheVolumeAtOnce) {
    source->SetClip(stereo.get());
    source->SetLoop(true);
    source->Play();
    auto [left, right] = MeasureRms();
    EXPECT_NEAR(left, FullRms(1.0), 0.01 * FullRms(1.0));
    EXPECT_NEAR(right, FullRms(1.0), 0.01 * FullRms(1.0));

    VolumeTarget& target = *source;  // the way fades reach it
    // No world frame runs between the steps, so the setter alone must bring the change to the
    // output, both downwards and upwards.
    for (double volume : {0.5, 0.25, 1.0}) {
        SCOPED_TRACE(volume);
        target.SetVolume(static_cast<float>(volume));
        auto [l, r] = MeasureRms();
        EXPECT_NEAR(l, FullRms(volume), 0.01 * FullRms(volume));
        EXPECT_NEAR(r, FullRms(volume), 0.01 * FullRms(volume));
    }
}

TEST_F(LoopbackAudioTest, MutedPausedAndStoppedSourcesAreSilent) {
    source->SetClip(stereo.get());
    source->SetLoop(true);
    source->Play();
    EXPECT_GT(MeasureRms().first, 0.9 * FullRms(1.0));

    source->SetMute(true);
    EXPECT_LT(MeasureRms().first, 1e-6);
    EXPECT_TRUE(source->IsPlaying());
    source->SetMute(false);
    EXPECT_GT(MeasureRms().first, 0.9 * FullRms(1.0));

    source->Pause();
    // MeasureRms renders 1024 + 4800 frames before the time is compared, so a source that merely
    // went silent and ran on would fail.
    const float heldAt = source->Time();
    EXPECT_LT(MeasureRms().first, 1e-6);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Time(), heldAt);
    source->UnPause();
    EXPECT_GT(MeasureRms().first, 0.9 * FullRms(1.0));
    EXPECT_TRUE(source->IsPlaying());

    source->Stop();
    EXPECT_LT(MeasureRms().first, 1e-6);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(LoopbackAudioTest, AClipEndsAfterItsLengthOverThePitch) {
    auto shortClip = SineClip(2, kRate, 0.1f, kAmplitude);
    source->SetClip(shortClip.get());
    source->SetPitch(2.0f);
    source->Play();
    Render(kMeasure / 4);  // 25 ms of output is 50 ms of the clip
    EXPECT_NEAR(source->Time(), 0.05, 0.002);
    EXPECT_TRUE(source->IsPlaying());
    // That makes 2464 output frames in all. The clip's 4800 frames last 2400 at pitch 2, so the
    // end has just been passed.
    Render(kMeasure / 4 + 64);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_LT(MeasureRms().first, 1e-6);
    // The voice count is checked after a world frame, whereas IsPlaying had to turn false from
    // rendering alone.
    world.RunFrames(1);
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
}

TEST_F(LoopbackAudioTest, OneShotsMixOverTheClip) {
    source->SetClip(stereo.get());
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(stereo.get(), 0.5f);  // starts in the same sample: the sines add up
    // Sines in phase add their peaks: 0.5 + 0.25 = 0.75, which is 1.5 times the full level and
    // still below the clipping point of 1.
    EXPECT_NEAR(MeasureRms().first, FullRms(1.5), 0.01 * FullRms(1.5));
}

TEST_F(LoopbackAudioTest, FadesReachTheOutput) {
    source->SetClip(stereo.get());
    source->SetLoop(true);
    source->Play();
    Tweens::AudioVolume(source, 0.0f, 0.5f);
    // 31 frames are about 0.517 s, one frame past the end of the 0.5 s fade.
    world.RunFrames(31);
    EXPECT_EQ(source->GetVolume(), 0.0f);
    EXPECT_LT(MeasureRms().first, 1e-6);
    EXPECT_TRUE(source->IsPlaying());
}

struct PlacementCase {
    const char* name;
    glm::vec3 position;
    float listenerYaw;  // degrees about +y
    // 1 places the sound at its node, 0 plays it flat.
    float blend;
    int louder;  // 0 left, 1 right, -1 neither
};

TEST_F(LoopbackAudioTest, PlacedSoundsAreHeardFromTheirSide) {
    // At yaw 0 the listener faces +z with +x on its right. Yaw 90 turns it to face +x, which puts
    // +z on its left.
    const PlacementCase cases[] = {
        {"right of the listener", {4, 0, 0}, 0, 1, 1},
        {"left of the listener", {-4, 0, 0}, 0, 1, 0},
        {"right of a listener turned round is on its left", {4, 0, 0}, 180, 1, 0},
        {"ahead of a listener turned right is on its left", {0, 0, 4}, 90, 1, 0},
        {"flat sounds ignore where they are", {4, 0, 0}, 0, 0, -1},
    };
    Node* ear = world.CreateNode("ear");
    ear->AddComponent<AudioListener>();
    // The clip is mono because OpenAL places mono buffers in space and by default plays stereo
    // ones as they are.
    source->SetClip(mono.get());
    source->SetLoop(true);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ear->SetLocalEulerAngles({0, c.listenerYaw, 0});
        source->GetNode()->SetPosition(c.position);
        source->SetSpatialBlend(c.blend);
        source->Play();
        world.RunFrames(1);
        auto [left, right] = MeasureRms();
        // Silence would satisfy the flat case, since 0 equals 0, so some output is required first.
        ASSERT_GT(left + right, 0.01);
        if (c.louder < 0) {
            EXPECT_NEAR(left, right, 1e-4);
        } else {
            const double near = c.louder == 1 ? right : left;
            const double far = c.louder == 1 ? left : right;
            EXPECT_GT(near, 1.5 * far);
        }
        source->Stop();
    }
}

TEST_F(LoopbackAudioTest, WithoutAListenerTheMainCameraHears) {
    Node* eye = world.CreateNode("Main Camera");
    // The tag makes this the main camera; the node's name plays no part.
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->SetLocalEulerAngles({0, 180, 0});
    source->SetClip(mono.get());
    source->SetLoop(true);
    source->SetSpatialBlend(1.0f);
    source->GetNode()->SetPosition({4, 0, 0});
    source->Play();
    world.RunFrames(1);
    auto [left, right] = MeasureRms();
    EXPECT_GT(left, 1.5 * right) << "the camera faces -z, so +x is on its left";
}

TEST_F(LoopbackAudioTest, PlacedSoundsFollowTheirNodeAndFadeWithDistance) {
    Node* ear = world.CreateNode("ear");
    ear->AddComponent<AudioListener>();
    source->SetClip(mono.get());
    source->SetLoop(true);
    source->SetSpatialBlend(1.0f);
    source->GetNode()->SetPosition({0, 0, 2});
    source->Play();
    world.RunFrames(1);
    auto [nearLeft, nearRight] = MeasureRms();
    // The sound is not restarted, so moving the node from distance 2 to 8 must change the level by
    // itself.
    source->GetNode()->SetPosition({0, 0, 8});
    world.RunFrames(1);
    auto [farLeft, farRight] = MeasureRms();
    // Inverse distance: four times as far is a quarter as loud.
    EXPECT_NEAR((farLeft + farRight) / (nearLeft + nearRight), 0.25, 0.03);
}

TEST_F(LoopbackAudioTest, EachClipIsUploadedOnceAndFreedWithTheClip) {
    ScopedLogCapture log;
    auto* second = world.CreateNode("second")->AddComponent<AudioSource>();
    auto other = SineClip(1, kRate, 1.0f, kAmplitude);
    source->SetClip(stereo.get());
    second->SetClip(stereo.get());
    source->SetLoop(true);
    source->Play();
    second->Play();
    // Three Play calls on two sources share one clip, and so one buffer.
    source->Play();
    EXPECT_EQ(AudioDevice::Get().BufferCount(), 1u);
    second->PlayOneShot(other.get());
    EXPECT_EQ(AudioDevice::Get().BufferCount(), 2u);

    // Both sources still refer to the clip here. Its buffer must go, which leaves the one for the
    // other clip.
    stereo.reset();
    world.RunFrames(1);
    EXPECT_EQ(AudioDevice::Get().BufferCount(), 1u);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(second->IsPlaying()) << "its one-shot of the other clip goes on";
    EXPECT_EQ(log->Count(LogSeverity::Error), 0u);

    // The other clip is still alive, so it is closing the device that drops its buffer and ends
    // the one-shot. TearDown then closes the device a second time.
    AudioDevice::Get().Close();
    EXPECT_EQ(AudioDevice::Get().BufferCount(), 0u);
    EXPECT_FALSE(second->IsPlaying());
}

}  // namespace
