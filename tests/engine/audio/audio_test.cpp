/*
 * Checks playing state, position, voice limits and warnings, mostly on the null device, where time
 * passes with the world's simulated clock and no output is rendered. A test starts sounds, runs
 * whole frames of 1/60 s and compares IsPlaying, Time and VoiceCount with values worked out by
 * hand. Ends are checked a frame before and a frame after they are due, so rounding in the clock
 * does not decide the result. Several checks are made without running a frame in between, because
 * the state has to change within the call itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace engine;
using audio_test::SineClip;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Sounds on the null device: playing state on the simulated clock.
struct NullAudioTest : ::testing::Test {
    void SetUp() override {
        // Opened explicitly, because the first use of a closed device opens the machine's default
        // output.
        AudioDevice::Get().OpenNull();
        world.GetClock().UseSimulatedTime(kFrame);
        source = Speaker("speaker");
        clip = SineClip(1, 8000, 1.0f, 0.5f);
    }
    void TearDown() override {
        // The device outlives the test, and some tests lower the limit to 1 or 2, which would
        // otherwise carry over into later ones.
        AudioDevice::Get().SetMaxVoices(AudioDevice::kDefaultMaxVoices);
        AudioDevice::Get().Close();
    }
    // Names need not be unique. The source belongs to its node, so the pointer must not be used
    // once the node has been destroyed and the frame has ended.
    AudioSource* Speaker(const std::string& name) {
        auto* s = world.CreateNode(name)->AddComponent<AudioSource>();
        s->playOnAwake = false;
        return s;
    }

    World world;
    AudioSource* source = nullptr;
    std::unique_ptr<AudioClip> clip;
};

TEST(AudioDeviceTest, NullDeviceIsNotAnOpenAlDevice) {
    AudioDevice& device = AudioDevice::Get();
    device.OpenNull();
    EXPECT_TRUE(device.IsNull());
    // Room for 4 stereo frames, filled with ones to show that a refused render leaves the buffer
    // alone.
    float out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(device.RenderLoopback(out, 4));
    EXPECT_EQ(out[0], 1.0f);
    device.Close();
    EXPECT_EQ(device.CurrentKind(), AudioDevice::Kind::Closed);
}

TEST(AudioDeviceTest, TheDefaultOutputOrTheNullDeviceWithOneInfoLine) {
    // Which of the two depends on the machine; either way the state must be consistent.
    AudioDevice& device = AudioDevice::Get();
    // Closed first, so that GetKind below really is the first use whatever ran before, and outside
    // the log capture, so that closing can't add to the counts.
    device.Close();
    ScopedLogCapture log;
    const AudioDevice::Kind kind = device.GetKind();  // the first use opens the default output
    if (kind == AudioDevice::Kind::Hardware) {
        EXPECT_FALSE(device.IsNull());
        EXPECT_EQ(log->Count(LogSeverity::Info, "No sound output"), 0u);
    } else {
        EXPECT_EQ(kind, AudioDevice::Kind::Null);
        EXPECT_EQ(log->Count(LogSeverity::Info, "No sound output"), 1u);
        EXPECT_FALSE(device.LastError().empty());
    }
    device.Close();
}

TEST(AudioDeviceTest, ALoopbackDeviceOfAnUnsupportedLayoutIsRefused) {
    AudioDevice& device = AudioDevice::Get();
    EXPECT_FALSE(device.OpenLoopback(48000, 6));
    EXPECT_FALSE(device.LastError().empty());
    // A refused open must end on the null device, not on a closed one.
    EXPECT_TRUE(device.IsNull());
    // Here the layout is fine and the rate of 0 is what gets refused.
    EXPECT_FALSE(device.OpenLoopback(0, 2));
    EXPECT_TRUE(device.IsNull());
    device.Close();
}

enum class Op { Play, Pause, UnPause, Stop, Frames, Pitch, Loop, Mute, TimeScale };
struct Step {
    Op op;
    // The meaning depends on the step: a number of frames, a pitch, a time scale, or for Loop and
    // Mute a flag that is on when not zero. Play, Pause, UnPause and Stop ignore it.
    double value = 0;
};
struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
    // The result of IsPlaying after the last step. A paused source counts as not playing but keeps
    // its time, while an ended or stopped one reads 0.
    bool playing;
    double time;  // seconds into the 1 s clip
};

TEST_F(NullAudioTest, PlayingStateFollowsTheClockLikeARealDevice) {
    const double f = kFrame;
    // The clip lasts 60 frames, and each frame moves the position by the pitch times f. Loops
    // wrap: 610 frames are ten passes and 10 frames over. In the pitch change case, 12 frames at
    // pitch 1 and 6 at pitch 2 give 12 + 12 = 24. A loop turned off after 90 frames is 30 frames
    // into its pass, so 29 more reach 59 and 31 more run past the end.
    const std::vector<ScriptCase> cases = {
        {"plays until its length", {{Op::Play}, {Op::Frames, 59}}, true, 59 * f},
        {"ends after its length", {{Op::Play}, {Op::Frames, 61}}, false, 0},
        {"double pitch plays twice as fast", {{Op::Pitch, 2}, {Op::Play}, {Op::Frames, 29}}, true, 58 * f},
        {"double pitch ends in half the time", {{Op::Pitch, 2}, {Op::Play}, {Op::Frames, 31}}, false, 0},
        {"half pitch lasts twice as long", {{Op::Pitch, 0.5}, {Op::Play}, {Op::Frames, 119}}, true, 59.5 * f},
        {"a loop never ends", {{Op::Loop, 1}, {Op::Play}, {Op::Frames, 610}}, true, 10 * f},
        {"pause holds the position",
         {{Op::Play}, {Op::Frames, 10}, {Op::Pause}, {Op::Frames, 100}},
         false,
         10 * f},
        {"unpause goes on from there",
         {{Op::Play}, {Op::Frames, 10}, {Op::Pause}, {Op::Frames, 100}, {Op::UnPause}, {Op::Frames, 20}},
         true,
         30 * f},
        {"a paused clip ends after the time it had left",
         {{Op::Play}, {Op::Frames, 50}, {Op::Pause}, {Op::Frames, 100}, {Op::UnPause}, {Op::Frames, 11}},
         false,
         0},
        {"play while paused starts again",
         {{Op::Play}, {Op::Frames, 30}, {Op::Pause}, {Op::Play}, {Op::Frames, 5}},
         true,
         5 * f},
        {"play while playing starts again",
         {{Op::Play}, {Op::Frames, 30}, {Op::Play}, {Op::Frames, 5}},
         true,
         5 * f},
        {"stop rewinds", {{Op::Play}, {Op::Frames, 30}, {Op::Stop}}, false, 0},
        {"unpause after stop does nothing",
         {{Op::Play}, {Op::Stop}, {Op::UnPause}, {Op::Frames, 5}},
         false,
         0},
        {"pause and unpause of a stopped source do nothing",
         {{Op::Pause}, {Op::UnPause}, {Op::Frames, 5}},
         false,
         0},
        {"a pitch change applies from that frame on",
         {{Op::Play}, {Op::Frames, 12}, {Op::Pitch, 2}, {Op::Frames, 6}},
         true,
         24 * f},
        {"a loop turned off plays to the clip's end",
         {{Op::Loop, 1}, {Op::Play}, {Op::Frames, 90}, {Op::Loop, 0}, {Op::Frames, 29}},
         true,
         59 * f},
        {"a loop turned off then ends",
         {{Op::Loop, 1}, {Op::Play}, {Op::Frames, 90}, {Op::Loop, 0}, {Op::Frames, 31}},
         false,
         0},
        {"a muted source goes on playing", {{Op::Mute, 1}, {Op::Play}, {Op::Frames, 30}}, true, 30 * f},
        {"a stopped game clock does not stop sound",
         {{Op::TimeScale, 0}, {Op::Play}, {Op::Frames, 30}},
         true,
         30 * f},
        {"a slowed game clock does not slow sound",
         {{Op::TimeScale, 0.5}, {Op::Play}, {Op::Frames, 61}},
         false,
         0},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new source, so the pitch, loop and mute of one script do not leak into
        // the next.
        auto* s = Speaker(c.name);
        s->SetClip(clip.get());
        // The clock is shared by all cases, so a time scale left by an earlier one has to be
        // reset.
        world.GetClock().SetTimeScale(1);
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Op::Play:
                    s->Play();
                    break;
                case Op::Pause:
                    s->Pause();
                    break;
                case Op::UnPause:
                    s->UnPause();
                    break;
                case Op::Stop:
                    s->Stop();
                    break;
                case Op::Frames:
                    world.RunFrames(static_cast<int>(step.value));
                    break;
                case Op::Pitch:
                    s->SetPitch(static_cast<float>(step.value));
                    break;
                case Op::Loop:
                    s->SetLoop(step.value != 0);
                    break;
                case Op::Mute:
                    s->SetMute(step.value != 0);
                    break;
                case Op::TimeScale:
                    world.GetClock().SetTimeScale(static_cast<float>(step.value));
                    break;
            }
        }
        EXPECT_EQ(s->IsPlaying(), c.playing);
        // The tolerance is far smaller than one frame (0.0167 s), so being a single frame off
        // fails.
        EXPECT_NEAR(s->Time(), c.time, 1e-4);
        s->GetNode()->Destroy();
        // Destroyed nodes are freed at the end of a frame, so one runs before the next case
        // starts.
        world.RunFrames(1);
    }
}

// Watches a source from its own Update, recording the first frame in which the source is no longer playing.
class EndWatcher : public Component {
  public:
    AudioSource* watched = nullptr;
    // Stays -1 until the end has been seen, which also keeps later frames from overwriting the
    // first one.
    int64_t endFrame = -1;

  protected:
    void Update() override {
        // A source that has not started also counts as not playing, so Play has to come before the
        // first frame that runs with a watcher set, or the start would be recorded as the end.
        if (endFrame < 0 && watched && !watched->IsPlaying()) endFrame = GetWorld().GetClock().FrameCount();
    }
};

TEST_F(NullAudioTest, EveryReaderSeesTheEndInTheSameFrame) {
    // Update order must not decide in which frame a sound ends: one watcher updates before the source,
    // one after it.
    auto* before = world.CreateNode("before")->AddComponent<EndWatcher>();
    auto* late = Speaker("late");
    auto* after = world.CreateNode("after")->AddComponent<EndWatcher>();
    before->watched = late;
    after->watched = late;
    late->SetClip(clip.get());
    late->SetPitch(4.0f);  // 0.25 s: 15 frames
    const int64_t start = world.GetClock().FrameCount();
    late->Play();
    world.RunFrames(30);
    // Frames 15 and 16 after the start are both accepted, which leaves room for rounding. What has
    // to be exact is that the two watchers agree.
    EXPECT_GT(before->endFrame, start + 14);
    EXPECT_LE(before->endFrame, start + 16);
    EXPECT_EQ(before->endFrame, after->endFrame);
}

TEST_F(NullAudioTest, OneShotsPlayOverTheClipAndObeyTheSource) {
    // Lasts 30 frames, half as long as the fixture's clip.
    auto shortClip = SineClip(1, 8000, 0.5f, 0.5f);
    source->SetClip(clip.get());
    source->PlayOneShot(shortClip.get(), 0.5f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Clip(), clip.get());
    EXPECT_EQ(source->Time(), 0.0f) << "the clip itself is not playing";
    // The one-shot plays for 20 frames, is held for 100 that must not count, then plays on for 9
    // and 2 more. At 29 frames it is still going, and at 31 it is over.
    world.RunFrames(20);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    world.RunFrames(100);
    source->UnPause();
    world.RunFrames(9);
    EXPECT_TRUE(source->IsPlaying());
    world.RunFrames(2);
    EXPECT_FALSE(source->IsPlaying()) << "the one-shot ended after 0.5 s of playing";

    source->Play();
    source->PlayOneShot(shortClip.get());
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 2);
    // Stop ends one-shots together with the clip, and both voices must be free at once, before
    // another frame runs.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
}

TEST_F(NullAudioTest, ChangingTheClipStopsTheOnePlaying) {
    // Equal to the fixture's clip in length, rate and level, so only its identity tells the source
    // that the clip has changed.
    auto other = SineClip(1, 8000, 1.0f, 0.5f);
    source->SetClip(clip.get());
    source->Play();
    source->SetClip(clip.get());
    EXPECT_TRUE(source->IsPlaying()) << "setting the same clip changes nothing";
    source->SetClip(other.get());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(NullAudioTest, DestroyingTheClipEndsItsSound) {
    source->SetClip(clip.get());
    source->SetLoop(true);
    source->Play();
    world.RunFrames(5);
    // The sound loops, so it would not end by itself. The source must notice the loss at once, and
    // Clip must return null and not a dangling pointer.
    clip.reset();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Clip(), nullptr);
    world.RunFrames(1);
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
}

TEST_F(NullAudioTest, DisablingStopsAndPlayOnAwakePlaysOnEnable) {
    source->SetClip(clip.get());
    // The sound below is started by Play; the flag matters later, when the node is activated
    // again.
    source->playOnAwake = true;
    source->Play();
    world.RunFrames(10);
    source->GetNode()->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);

    {
        ScopedLogCapture log;
        // Playing a disabled source is refused with a warning and must not be put off until the
        // source is enabled.
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(log->Contains(LogSeverity::Warning, "Can not play a disabled audio source"));
    }

    source->GetNode()->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    // Playback starts afresh and does not resume at the 10 frames reached before.
    EXPECT_EQ(source->Time(), 0.0f);

    source->playOnAwake = false;
    // With the flag off, switching the component off and on again must leave it silent.
    source->SetEnabled(false);
    source->SetEnabled(true);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(NullAudioTest, PlayOnAwakePlaysWhenTheNodeFirstBecomesActive) {
    Node* sleeping = world.CreateNode("sleeping");
    sleeping->SetActive(false);
    // Added directly and not through Speaker, which clears playOnAwake. The test relies on the
    // flag being on by default.
    auto* s = sleeping->AddComponent<AudioSource>();
    s->SetClip(clip.get());
    EXPECT_FALSE(s->IsPlaying());
    sleeping->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(NullAudioTest, UnplayableClipsPlayNothingAndSayWhy) {
    struct Case {
        const char* name;
        std::unique_ptr<AudioClip> clip;
        // A piece of the expected warning, not its whole text.
        const char* reason;
    };
    Case cases[] = {
        {"no clip", nullptr, "no audio clip"},
        {"surround", std::make_unique<AudioClip>("six", 6, 8000, std::vector<float>(600, 0.1f)),
         "6 channels"},
        {"malformed", std::make_unique<AudioClip>("rate", 1, 0, std::vector<float>(100, 0.1f)),
         "holds no samples"},
        {"no samples", std::make_unique<AudioClip>("empty", 2, 8000, std::vector<float>()),
         "holds no samples"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the warning of one can't satisfy the check of the next.
        ScopedLogCapture log;
        source->SetClip(c.clip.get());
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(log->Contains(LogSeverity::Warning, c.reason));
        // One-shots go through the same refusal, including the null clip of the first case, and
        // must not take up a voice.
        source->PlayOneShot(c.clip.get());
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
    }
}

// A lower priority number means a more important sound: with 10 and 20 playing, a newcomer of 5
// takes the voice of the 20, while one of 30 is refused.
struct VoiceCase {
    const char* name;
    std::vector<int> playing;  // priorities of the sounds already playing, in the order they started
    int newcomer;
    std::vector<bool> expected;  // the sounds above, then the newcomer
};

TEST_F(NullAudioTest, WhenVoicesRunOutTheLeastImportantSoundGivesWay) {
    const std::vector<VoiceCase> cases = {
        {"free voice", {10}, 50, {true, true}},
        {"a more important newcomer takes the least important voice", {10, 20}, 5, {true, false, true}},
        {"a newcomer as important as the least is refused", {10, 20}, 20, {true, true, false}},
        {"a less important newcomer is refused", {10, 20}, 30, {true, true, false}},
        {"among equals the first started gives way", {20, 20}, 10, {false, true, true}},
    };
    AudioDevice::Get().SetMaxVoices(2);
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AudioSource*> sources;
        // The range goes one past the playing sounds, and that last index is the newcomer.
        for (size_t i = 0; i <= c.playing.size(); ++i) {
            auto* s = Speaker("voice");
            s->SetClip(clip.get());
            // Looped, so that no sound ends by itself and gives up a voice.
            s->SetLoop(true);
            s->SetPriority(i < c.playing.size() ? c.playing[i] : c.newcomer);
            sources.push_back(s);
        }
        ScopedLogCapture log;
        // Started in list order, the newcomer last. That order also settles which of two equal
        // priorities gives way.
        for (AudioSource* s : sources) s->Play();
        for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]->IsPlaying(), c.expected[i]) << i;
        // A refused newcomer warns exactly once. Taking a voice from another sound does not log
        // this warning.
        EXPECT_EQ(log->Count(LogSeverity::Warning, "every voice is taken"), c.expected.back() ? 0u : 1u);
        for (AudioSource* s : sources) s->GetNode()->Destroy();
        // Lets the destroyed sources go, so the next case starts with both voices free.
        world.RunFrames(1);
        EXPECT_EQ(AudioDevice::Get().VoiceCount(), 0);
    }
}

TEST_F(NullAudioTest, EndedAndPausedSoundsAndFewerVoices) {
    AudioDevice::Get().SetMaxVoices(2);
    auto shortClip = SineClip(1, 8000, 0.1f, 0.5f);
    auto* ended = Speaker("ended");
    auto* paused = Speaker("paused");
    auto* newcomer = Speaker("newcomer");
    ended->SetClip(shortClip.get());
    paused->SetClip(clip.get());
    newcomer->SetClip(clip.get());
    // These two have the more important priority, so the newcomer at 200 could not push either of
    // them out. It can play only because a voice has come free.
    ended->SetPriority(0);
    paused->SetPriority(0);
    newcomer->SetPriority(200);
    ended->Play();
    paused->Play();
    paused->Pause();
    // Runs past the 6 frames of the short clip. The paused sound does not end, however long it is
    // held.
    world.RunFrames(10);
    // The ended sound's voice is free again; the paused one keeps its voice.
    newcomer->Play();
    EXPECT_TRUE(newcomer->IsPlaying());
    EXPECT_EQ(AudioDevice::Get().VoiceCount(), 2);
    paused->UnPause();
    EXPECT_TRUE(paused->IsPlaying());

    // The lower limit applies at once to sounds already playing: of priorities 200 and 0, the 200
    // has to stop.
    AudioDevice::Get().SetMaxVoices(1);
    EXPECT_FALSE(newcomer->IsPlaying()) << "the least important sound stops";
    EXPECT_TRUE(paused->IsPlaying());
}

}  // namespace
