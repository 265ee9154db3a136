/*
 * Drives an AudioManager through a headless world and checks what its sources do after a known
 * number of simulated frames. The fixture opens a null audio device, puts a manager on a root node
 * and runs one frame, so each test begins with a manager that has already started. Tests then
 * start sounds on the background, single, multiple and world channels, step the clock with Frames
 * and read the sources' state. Expected results are worked out from clip length, speed and the
 * 1/60 s frame, so frame counts are chosen just before or after an end or a fade. Many tests loop
 * over a table of cases holding lambdas, with the case name traced for failure messages.
 */
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

using namespace cubefill;

using engine::AudioClip;
using engine::AudioSource;
using engine::Node;

namespace {

// Frames of 1/60 s: a fade of two seconds is over after 121 frames (its first frame only captures).
constexpr int kFadeFrames = 121;

// A manager on a root node of a headless world on simulated time, past its first frame.
class AudioManagerTest : public ::testing::Test {
  protected:
    // The null device is opened and simulated time switched on before the manager exists, so
    // playback and fades advance by frame count instead of by the real clock.
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::AudioDevice::Get().OpenNull();
        world.MakeCurrent();
        world.GetClock().UseSimulatedTime();
        root = world.CreateNode("GameRoot");
        audio = root->AddComponent<AudioManager>();
        // A manager stops, in its first frame, the sounds started before it. Without this frame,
        // whatever a test plays first would be silenced when it next runs frames.
        Frames(1);
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the device is closed
    // while the world and the clips still exist.
    void TearDown() override {
        engine::AudioDevice::Get().Close();
        engine::Log::SetConsoleEnabled(true);
    }

    // A silent mono clip; at 1000 Hz its length is exact.
    AudioClip* Clip(const std::string& name, float seconds) {
        // One frame per millisecond: 0.5 s gives 500 samples, which at 60 frames a second last 30
        // frames at normal speed.
        const auto frames = static_cast<size_t>(seconds * 1000);
        // The fixture owns the clips, so the raw pointers handed to sources stay valid for the
        // whole test. Growing the vector moves only the unique_ptrs, not the clips they point to.
        clips.push_back(std::make_unique<AudioClip>(name, 1, 1000, std::vector<float>(frames, 0.0f)));
        return clips.back().get();
    }
    void Frames(int n) { world.RunFrames(n); }
    Node* Target(const std::string& name) { return world.CreateNode(name); }

    engine::World world;
    // Collects log messages for the tests that expect a warning, while SetUp keeps the console
    // quiet.
    engine::ScopedLogCapture log;
    // Both pointers are set in SetUp and refer to objects created through the world; the fixture
    // does not delete them.
    Node* root = nullptr;
    AudioManager* audio = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
};

}  // namespace

// --- creation ---

TEST_F(AudioManagerTest, CreationMakesTheTwoFixedSourcesOnChildNodes) {
    // Ties each fixed source to the values it must have on creation. Only name, priority and
    // volume differ between the two; the remaining checks in the loop are shared.
    struct Case {
        const char* name;
        AudioSource* source;
        int priority;
        float volume;
    } cases[] = {{"BackgroundAudio", audio->BackgroundSource(), 0, AudioManager::kMusicVolume},
                 {"SingleAudio", audio->SingleSource(), 10, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.source, nullptr);
        Node* node = c.source->GetNode();
        EXPECT_EQ(node->Name(), c.name);
        EXPECT_EQ(node->Parent(), root);
        EXPECT_EQ(c.source->Priority(), c.priority);
        EXPECT_FLOAT_EQ(c.source->GetVolume(), c.volume);
        EXPECT_FLOAT_EQ(c.source->Pitch(), 1.0f);
        EXPECT_FLOAT_EQ(c.source->SpatialBlend(), 0.0f);
        EXPECT_FALSE(c.source->Mute());
        EXPECT_FALSE(c.source->playOnAwake);
        EXPECT_FALSE(c.source->IsPlaying());
    }
    // The manager's own settings must agree with the sources from the start, and the two growing
    // channels must begin without any source.
    EXPECT_FALSE(audio->Mute());
    EXPECT_EQ(audio->BackgroundPriority(), 0);
    EXPECT_EQ(audio->SinglePriority(), 10);
    EXPECT_EQ(audio->MultiplePriority(), 20);
    EXPECT_EQ(audio->WorldPriority(), 30);
    EXPECT_FLOAT_EQ(audio->BackgroundVolume(), AudioManager::kMusicVolume);
    EXPECT_FLOAT_EQ(audio->SingleVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->MultipleVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->WorldVolume(), 1.0f);
    EXPECT_TRUE(audio->MultipleSources().empty());
    EXPECT_EQ(audio->WorldSourceCount(), 0u);
}

TEST_F(AudioManagerTest, ChannelNodesSitAtTheManagerWhereverItIs) {
    Node* moved = world.CreateNode("Moved");
    // Position, rotation and scale are all moved off their defaults, so a channel node that failed
    // to sit exactly at its parent would show a local offset.
    moved->SetPosition({5, -2, 7});
    moved->SetEulerAngles({0, 90, 30});
    moved->SetLocalScale({2, 3, 4});
    auto* other = moved->AddComponent<AudioManager>();
    for (AudioSource* s : {other->BackgroundSource(), other->SingleSource()}) {
        const Node* node = s->GetNode();
        EXPECT_EQ(node->Parent(), moved);
        EXPECT_EQ(node->LocalPosition(), glm::vec3(0.0f));
        // glm::quat takes w first, so this is the identity rotation.
        EXPECT_EQ(node->LocalRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(node->LocalScale(), glm::vec3(1.0f));
    }
}

TEST_F(AudioManagerTest, CreationSkipsTheSingletonBaseStep) {
    EXPECT_EQ(AudioManager::Instance(), audio);
    // The base step would keep the node across loads and remove a second manager's node.
    EXPECT_FALSE(root->KeptAcrossLoads());
    // A second manager must coexist with the first: neither its node nor its component is removed,
    // and Instance still returns the first one.
    Node* second = world.CreateNode("Second");
    auto* other = second->AddComponent<AudioManager>();
    // Gives a removal that is carried out only as frames run the chance to happen before the
    // checks.
    Frames(1);
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_FALSE(other->IsDestroyed());
    EXPECT_EQ(AudioManager::Instance(), audio);
}

TEST_F(AudioManagerTest, FirstFrameStopsEverySoundStartedBefore) {
    // This manager has not had its first frame yet, unlike the fixture's, so sounds on all four
    // channels can be started before it.
    auto* fresh = world.CreateNode("Fresh")->AddComponent<AudioManager>();
    Node* target = Target("Speaker");
    AudioClip* clip = Clip("tone", 5);
    fresh->PlayBackgroundMusic(clip, true, 1);
    fresh->PlaySingleSound(clip, true, 1);
    fresh->PlayMultipleSound(clip, true, 1);
    fresh->PlayWorldSound(target, clip, true, 1);
    // Shows that the sound really was playing, so the silence after the frame comes from the
    // manager's start and not from a failed play.
    ASSERT_TRUE(fresh->BackgroundSource()->IsPlaying());
    Frames(1);
    EXPECT_FALSE(fresh->BackgroundSource()->IsPlaying());
    EXPECT_FALSE(fresh->SingleSource()->IsPlaying());
    EXPECT_FALSE(fresh->MultipleSources().at(0)->IsPlaying());
    EXPECT_FALSE(fresh->WorldSource(target)->IsPlaying());
    // Sounds started afterwards play.
    fresh->PlayBackgroundMusic(clip, true, 1);
    Frames(1);
    EXPECT_TRUE(fresh->BackgroundSource()->IsPlaying());
}

// --- fixed channels ---

TEST_F(AudioManagerTest, FixedChannelsPlayWithLoopAndSpeed) {
    // Both fixed channels must obey the same rules, so their differently named methods are wrapped
    // in one signature and run through the same steps.
    struct Case {
        const char* name;
        std::function<void(AudioClip*, bool, float)> play;
        std::function<AudioSource*()> source;
    } cases[] = {
        {"background", [&](AudioClip* c, bool l, float s) { audio->PlayBackgroundMusic(c, l, s); },
         [&] { return audio->BackgroundSource(); }},
        {"single", [&](AudioClip* c, bool l, float s) { audio->PlaySingleSound(c, l, s); },
         [&] { return audio->SingleSource(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip* second = Clip("second", 1);
        c.play(Clip("first", 1), true, 1);
        // Half of the looping first clip has played, so replacing it tests that clip, loop flag,
        // speed and play position are all reset.
        Frames(30);
        c.play(second, false, 2);
        AudioSource* s = c.source();
        EXPECT_EQ(s->Clip(), second);
        EXPECT_FALSE(s->Loop());
        EXPECT_FLOAT_EQ(s->Pitch(), 2);
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_FLOAT_EQ(s->Time(), 0) << "a new sound starts from its beginning";
        // Twice the speed: one second of sound lasts half a second.
        Frames(28);
        // 28 frames at speed 2 cover 28/60 × 2 ≈ 0.93 s of the one-second clip; four more frames
        // bring that to about 1.07 s, past its end.
        EXPECT_TRUE(s->IsPlaying());
        Frames(4);
        EXPECT_FALSE(s->IsPlaying());
        c.play(second, true, 1);
        // 120 frames are two seconds, twice the length of the clip, so only a loop can still be
        // playing.
        Frames(120);
        EXPECT_TRUE(s->IsPlaying()) << "a looping sound goes on";
    }
}

TEST_F(AudioManagerTest, StopEndsPlayingAndPausedSounds) {
    AudioClip* music = Clip("music", 5);
    audio->PlayBackgroundMusic(music, true, 1);
    audio->StopBackgroundMusic();
    EXPECT_FALSE(audio->BackgroundSource()->IsPlaying());

    audio->PlayBackgroundMusic(music, true, 1);
    // Stopping a paused sound must also drop its paused state, or the unpause that follows would
    // bring it back.
    audio->PauseBackgroundMusic(false);
    audio->StopBackgroundMusic();
    audio->UnPauseBackgroundMusic(false);
    Frames(2);
    EXPECT_FALSE(audio->BackgroundSource()->IsPlaying()) << "a stopped sound is not resumed";

    audio->PlaySingleSound(music, true, 1);
    audio->PauseSingleSound(false);
    audio->StopSingleSound();
    audio->UnPauseSingleSound(false);
    EXPECT_FALSE(audio->SingleSource()->IsPlaying());
}

// --- end of the single sound ---

TEST_F(AudioManagerTest, EndCallbackRunsOnceWhenTheSoundEnds) {
    int ended = 0;
    audio->PlaySingleSound(Clip("short", 0.5f), false, 1, [&] { ++ended; });
    // 25 frames are about 0.42 s, short of the 0.5 s clip; ten more make about 0.58 s, so the end
    // falls between the two checks.
    Frames(25);
    EXPECT_EQ(ended, 0);
    Frames(10);
    EXPECT_EQ(ended, 1);
    // The callback stays stored but a sound played without one does not run it again.
    audio->PlaySingleSound(Clip("other", 0.2f), false, 1);
    // 30 frames are 0.5 s, well beyond the 0.2 s clip, so its end has passed without running the
    // old callback.
    Frames(30);
    EXPECT_EQ(ended, 1);
}

TEST_F(AudioManagerTest, EndCallbackWaitsForTheSoundThatInterruptedIt) {
    int ended = 0;
    audio->PlaySingleSound(Clip("long", 0.5f), false, 1, [&] { ++ended; });
    Frames(10);
    audio->PlaySingleSound(Clip("later", 1), false, 1);
    // The first clip alone would have ended at frame 30. The second starts at frame 10 and lasts
    // 60 frames, so at frame 60 it still plays, and the next 15 frames take it past its end near
    // frame 70.
    Frames(50);
    EXPECT_EQ(ended, 0) << "the interruption is not the end";
    Frames(15);
    EXPECT_EQ(ended, 1);
}

TEST_F(AudioManagerTest, ANewCallbackReplacesThePendingOne) {
    std::vector<std::string> ended;
    audio->PlaySingleSound(Clip("a", 0.5f), false, 1, [&] { ended.push_back("a"); });
    Frames(5);
    audio->PlaySingleSound(Clip("b", 0.5f), false, 1, [&] { ended.push_back("b"); });
    // The second clip needs 30 frames, so 40 are enough for its callback. The first callback is
    // dropped without being run, neither at the replacement nor at the end.
    Frames(40);
    EXPECT_EQ(ended, (std::vector<std::string>{"b"}));
}

// The callback registers another callback while it is itself being run. The new one must survive
// that call and must not fire for the sound that has just ended.
TEST_F(AudioManagerTest, ACallbackMayStartTheNextSingleSound) {
    std::vector<std::string> ended;
    AudioClip* second = Clip("second", 0.5f);
    audio->PlaySingleSound(Clip("first", 0.5f), false, 1, [&] {
        ended.push_back("first");
        audio->PlaySingleSound(second, false, 1, [&] { ended.push_back("second"); });
    });
    // The first clip ends near frame 30, so at frame 35 the second has only just begun; the next
    // 35 frames outlast its 30.
    Frames(35);
    EXPECT_EQ(ended, (std::vector<std::string>{"first"}));
    EXPECT_EQ(audio->SingleSource()->Clip(), second);
    Frames(35);
    EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
}

// A paused source is not playing, just like a finished one, so the manager has to tell the two
// apart before it runs the callback.
TEST_F(AudioManagerTest, APausedSingleSoundHasNotEnded) {
    struct Case {
        const char* name;
        bool gradual;
        // Extra frames for the fade to finish, so that both cases then stay paused for 300 frames.
        int framesToPause;
    } cases[] = {{"at once", false, 0}, {"fading", true, kFadeFrames}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ended = 0;
        // Long enough to outlast the fade.
        audio->PlaySingleSound(Clip("sound", 3), false, 1, [&] { ++ended; });
        Frames(5);
        audio->PauseSingleSound(c.gradual);
        Frames(c.framesToPause + 300);
        EXPECT_EQ(ended, 0);
        audio->UnPauseSingleSound(false);
        // The clip lasts 180 frames. Paused at once it has played about 5 and has about 175 left;
        // after a fade it has played about 126 and has about 54 left. 200 frames cover both.
        Frames(200);
        EXPECT_EQ(ended, 1) << "ends after the time it had left";
    }
}

TEST_F(AudioManagerTest, StoppingTheSingleSoundEndsIt) {
    int ended = 0;
    audio->PlaySingleSound(Clip("sound", 3), false, 1, [&] { ++ended; });
    Frames(5);
    audio->StopSingleSound();
    // A stop counts as an end, unlike a pause: within one frame the callback runs, although most
    // of the 3 s clip was never played.
    Frames(1);
    EXPECT_EQ(ended, 1);
}

// --- multiple channel ---

TEST_F(AudioManagerTest, MultipleSoundsGrowThePoolOnlyWhenEverySourcePlays) {
    AudioClip* clip = Clip("pop", 0.5f);
    // No frame runs between these calls, so each finds the earlier sources still playing and has
    // to add one.
    for (int i = 0; i < 3; ++i) audio->PlayMultipleSound(clip, false, 1);
    ASSERT_EQ(audio->MultipleSources().size(), 3u);
    audio->PlayMultipleSound(clip, false, 1.5f);
    // A copy of the pool taken while it has four sources. After the idle ones are cleared below,
    // only pool[0] may still be used.
    std::vector<AudioSource*> pool = audio->MultipleSources();
    ASSERT_EQ(pool.size(), 4u);
    for (AudioSource* s : pool) {
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_EQ(s->GetNode()->Name(), "MultipleAudio");
        EXPECT_EQ(s->GetNode()->Parent(), root);
        EXPECT_EQ(s->Priority(), 20);
        EXPECT_FLOAT_EQ(s->SpatialBlend(), 0.0f);
    }
    EXPECT_FLOAT_EQ(pool[3]->Pitch(), 1.5f);

    // 40 frames are about 0.67 s, which outlasts the 0.5 s clip at either speed, so all four
    // sources fall idle but stay in the pool.
    Frames(40);
    // All idle: the first one is taken again.
    AudioClip* loop = Clip("loop", 1);
    audio->PlayMultipleSound(loop, true, 1);
    EXPECT_EQ(audio->MultipleSources().size(), 4u);
    EXPECT_EQ(pool[0]->Clip(), loop);

    // Only the source now playing the loop survives. The list shrinks at once, while the nodes are
    // checked after another frame.
    audio->ClearIdleMultipleAudioSource();
    EXPECT_EQ(audio->MultipleSources(), (std::vector<AudioSource*>{pool[0]}));
    Frames(1);
    // The three children are the two fixed channel nodes and the node of the one remaining pool
    // source.
    EXPECT_EQ(root->ChildCount(), 3u) << "the idle sources' nodes are gone";

    audio->StopAllMultipleSound();
    audio->ClearIdleMultipleAudioSource();
    EXPECT_TRUE(audio->MultipleSources().empty());
}

TEST_F(AudioManagerTest, StopMultipleSoundStopsOnlyThatClip) {
    AudioClip* a = Clip("a", 5);
    AudioClip* b = Clip("b", 5);
    audio->PlayMultipleSound(a, false, 1);
    audio->PlayMultipleSound(b, false, 1);
    // The clip is given to two sources with another between them, so the stop has to search the
    // whole pool and not end at the first match.
    audio->PlayMultipleSound(a, false, 1);
    audio->StopMultipleSound(a);
    std::vector<AudioSource*> pool = audio->MultipleSources();
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_FALSE(pool[0]->IsPlaying());
    EXPECT_TRUE(pool[1]->IsPlaying());
    EXPECT_FALSE(pool[2]->IsPlaying());
    audio->StopAllMultipleSound();
    EXPECT_FALSE(pool[1]->IsPlaying());
}

// --- world channel ---

TEST_F(AudioManagerTest, WorldSoundsPlayOnASourceOfTheNodeItself) {
    Node* target = Target("Speaker");
    target->SetPosition({3, 0, 4});
    AudioClip* clip = Clip("hum", 5);
    audio->PlayWorldSound(target, clip, true, 0.5f);
    AudioSource* s = audio->WorldSource(target);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, target->GetComponent<AudioSource>());
    EXPECT_EQ(s->Clip(), clip);
    EXPECT_TRUE(s->Loop());
    EXPECT_FLOAT_EQ(s->Pitch(), 0.5f);
    EXPECT_FLOAT_EQ(s->SpatialBlend(), 1.0f);
    EXPECT_EQ(s->Priority(), 30);
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_TRUE(s->IsPlaying());

    const size_t components = target->ComponentCount();
    // Played while the first sound still loops: a node has one world source, so the new sound
    // takes it over, unlike the multiple channel, which would grow.
    audio->PlayWorldSound(target, clip, false, 1);
    EXPECT_EQ(target->ComponentCount(), components) << "the node's source is reused";
    EXPECT_EQ(audio->WorldSource(target), s);
    EXPECT_FALSE(s->Loop());
    EXPECT_EQ(audio->WorldSourceCount(), 1u);
}

TEST_F(AudioManagerTest, WorldPauseAndUnpauseIgnoreNodesWithoutASound) {
    Node* silent = Target("Silent");
    audio->PauseWorldSound(silent, true);
    audio->UnPauseWorldSound(silent, true);
    audio->PauseWorldSound(nullptr, false);
    // Pausing or unpausing must not create a source as a side effect; only playing does.
    EXPECT_EQ(silent->GetComponent<AudioSource>(), nullptr);
    EXPECT_EQ(audio->WorldSourceCount(), 0u);

    // Playing on a null node starts nothing and leaves a warning that names the method.
    audio->PlayWorldSound(nullptr, Clip("x", 1), false, 1);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Warning, "PlayWorldSound"));
}

TEST_F(AudioManagerTest, ClearingIdleWorldSourcesKeepsTheirNodes) {
    Node* busy = Target("Busy");
    Node* idle = Target("Idle");
    audio->PlayWorldSound(busy, Clip("long", 5), false, 1);
    audio->PlayWorldSound(idle, Clip("short", 0.2f), false, 1);
    // 20 frames are about 0.33 s: the 0.2 s clip has ended and the 5 s one has not.
    Frames(20);
    audio->ClearIdleWorldAudioSource();
    Frames(1);
    EXPECT_EQ(audio->WorldSourceCount(), 1u);
    EXPECT_NE(audio->WorldSource(busy), nullptr);
    EXPECT_EQ(audio->WorldSource(idle), nullptr);
    EXPECT_FALSE(idle->IsDestroyed());
    // Only the source component is taken off. The node belongs to whoever asked for the sound and
    // has to outlive it.
    EXPECT_EQ(idle->GetComponent<AudioSource>(), nullptr);
    // A new sound there makes a new source.
    audio->PlayWorldSound(idle, Clip("again", 1), false, 1);
    EXPECT_NE(audio->WorldSource(idle), nullptr);
}

TEST_F(AudioManagerTest, AWorldSoundGoesWithItsNode) {
    Node* doomed = Target("Doomed");
    Node* kept = Target("Kept");
    AudioClip* clip = Clip("hum", 5);
    audio->PlayWorldSound(doomed, clip, true, 1);
    audio->PlayWorldSound(kept, clip, true, 1);
    // The fade is still running when the node is destroyed, so its remaining frames must cope with
    // a source that has gone.
    audio->PauseWorldSound(doomed, true);
    doomed->Destroy();
    Frames(kFadeFrames);
    EXPECT_EQ(audio->WorldSourceCount(), 1u);
    // These calls go through the world sources, so the destroyed node must no longer be among
    // them. The kept one shows that the calls still do their work.
    audio->SetWorldVolume(0.5f);
    audio->SetMute(true);
    audio->StopAllWorldSound();
    EXPECT_FLOAT_EQ(audio->WorldSource(kept)->GetVolume(), 0.5f);
    EXPECT_FALSE(audio->WorldSource(kept)->IsPlaying());
    audio->ClearIdleWorldAudioSource();
    EXPECT_EQ(audio->WorldSourceCount(), 0u);
}

// --- settings ---

namespace {

// Lets a settings case name its channel, from which the test finds both the sources that must
// change and those that must not.
enum class Channel { Background, Single, Multiple, World };

}  // namespace

TEST_F(AudioManagerTest, SettingsReachEverySourceOfTheirChannelOnly) {
    Node* w1 = Target("W1");
    Node* w2 = Target("W2");
    AudioClip* clip = Clip("c", 5);
    audio->PlayMultipleSound(clip, true, 1);
    audio->PlayMultipleSound(clip, true, 1);
    audio->PlayWorldSound(w1, clip, true, 1);
    audio->PlayWorldSound(w2, clip, true, 1);
    // Looks the sources up anew at each call, hiding that two channels have one fixed source, one
    // has a pool and one is found by node.
    auto sourcesOf = [&](Channel ch) -> std::vector<AudioSource*> {
        switch (ch) {
            case Channel::Background:
                return {audio->BackgroundSource()};
            case Channel::Single:
                return {audio->SingleSource()};
            case Channel::Multiple:
                return audio->MultipleSources();
            case Channel::World:
                return {audio->WorldSource(w1), audio->WorldSource(w2)};
        }
        return {};
    };
    struct Case {
        const char* name;
        Channel channel;
        std::function<void()> set;
        std::function<float(const AudioSource*)> read;
        float expected;
    };
    // Priorities are turned into floats so that they share one reader type with volumes; whole
    // numbers this small are exact in a float.
    auto priority = [](const AudioSource* s) { return static_cast<float>(s->Priority()); };
    auto volume = [](const AudioSource* s) { return s->GetVolume(); };
    // The cases run in order on the same manager without a reset. The checks after the loop rely
    // on what they leave behind: priority 7 and volume 0.3 for multiple sounds, 256 and 0.4 for
    // world sounds.
    const Case cases[] = {
        {"background priority", Channel::Background, [&] { audio->SetBackgroundPriority(5); }, priority, 5},
        {"single priority", Channel::Single, [&] { audio->SetSinglePriority(6); }, priority, 6},
        {"multiple priority", Channel::Multiple, [&] { audio->SetMultiplePriority(7); }, priority, 7},
        {"world priority", Channel::World, [&] { audio->SetWorldPriority(8); }, priority, 8},
        {"priority is clamped", Channel::World, [&] { audio->SetWorldPriority(999); }, priority, 256},
        {"background volume", Channel::Background, [&] { audio->SetBackgroundVolume(0.1f); }, volume, 0.1f},
        {"single volume", Channel::Single, [&] { audio->SetSingleVolume(0.2f); }, volume, 0.2f},
        {"multiple volume", Channel::Multiple, [&] { audio->SetMultipleVolume(0.3f); }, volume, 0.3f},
        {"world volume", Channel::World, [&] { audio->SetWorldVolume(0.4f); }, volume, 0.4f},
        {"volume is clamped", Channel::Single, [&] { audio->SetSingleVolume(-1.0f); }, volume, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records the same property on the other channels' sources before the change, so that a
        // setter reaching too far is caught.
        std::vector<std::pair<AudioSource*, float>> others;
        for (Channel ch : {Channel::Background, Channel::Single, Channel::Multiple, Channel::World})
            if (ch != c.channel)
                for (AudioSource* s : sourcesOf(ch)) others.emplace_back(s, c.read(s));
        c.set();
        for (AudioSource* s : sourcesOf(c.channel)) EXPECT_FLOAT_EQ(c.read(s), c.expected);
        for (auto [s, before] : others) EXPECT_FLOAT_EQ(c.read(s), before) << s->GetNode()->Name();
    }
    // New sources of a channel take its current settings.
    audio->PlayMultipleSound(clip, true, 1);
    // The two earlier sources are looping, so this sound needs a third, which lands at index 2.
    AudioSource* third = audio->MultipleSources().at(2);
    EXPECT_EQ(third->Priority(), 7);
    EXPECT_FLOAT_EQ(third->GetVolume(), 0.3f);
    Node* w3 = Target("W3");
    audio->PlayWorldSound(w3, clip, true, 1);
    // The clamped value is what the manager keeps: a source made later gets 256, not the 999 that
    // was asked for.
    EXPECT_EQ(audio->WorldSource(w3)->Priority(), 256);
    EXPECT_FLOAT_EQ(audio->WorldSource(w3)->GetVolume(), 0.4f);
}

TEST_F(AudioManagerTest, MuteReachesEverySource) {
    Node* w = Target("W");
    AudioClip* clip = Clip("c", 5);
    audio->PlayMultipleSound(clip, true, 1);
    audio->PlayWorldSound(w, clip, true, 1);
    auto all = [&] {
        return std::vector<AudioSource*>{audio->BackgroundSource(), audio->SingleSource(),
                                         audio->MultipleSources().at(0), audio->WorldSource(w)};
    };
    audio->SetMute(true);
    EXPECT_TRUE(audio->Mute());
    for (AudioSource* s : all()) EXPECT_TRUE(s->Mute()) << s->GetNode()->Name();
    // The source from before is still looping, so a new one has to be made while the manager is
    // muted.
    audio->PlayMultipleSound(clip, true, 1);
    EXPECT_TRUE(audio->MultipleSources().at(1)->Mute()) << "a new source starts muted";
    audio->SetMute(false);
    for (AudioSource* s : all()) EXPECT_FALSE(s->Mute()) << s->GetNode()->Name();
}

TEST_F(AudioManagerTest, ANearlyEqualOrEqualValueChangesNothing) {
    // The test changes a source directly so that it differs from the manager's value. If setting
    // the same value again leaves that difference, the manager skipped the write; a truly
    // different value must then overwrite it.
    struct Case {
        const char* name;
        std::function<AudioSource*()> source;
        std::function<void(AudioSource*)> disturb;  // the source's own setting, changed behind the manager
        std::function<void()> setSame;
        std::function<bool(AudioSource*)> stillDisturbed;
        std::function<void()> setOther;
    };
    // About half a millionth above the current volume: a different float, yet close enough to
    // count as equal. The assertion guards against rounding making the two identical, which would
    // leave near-equality untested.
    const float nearBackground = AudioManager::kMusicVolume * (1.0f + 5e-7f);
    ASSERT_NE(nearBackground, AudioManager::kMusicVolume);
    const Case cases[] = {
        {"volume within near-equality", [&] { return audio->BackgroundSource(); },
         [](AudioSource* s) { s->SetVolume(0.15f); }, [&] { audio->SetBackgroundVolume(nearBackground); },
         [](AudioSource* s) { return s->GetVolume() == 0.15f; }, [&] { audio->SetBackgroundVolume(0.8f); }},
        {"equal priority", [&] { return audio->SingleSource(); }, [](AudioSource* s) { s->SetPriority(99); },
         [&] { audio->SetSinglePriority(10); }, [](AudioSource* s) { return s->Priority() == 99; },
         [&] { audio->SetSinglePriority(11); }},
        {"equal mute", [&] { return audio->SingleSource(); }, [](AudioSource* s) { s->SetMute(true); },
         [&] { audio->SetMute(false); }, [](AudioSource* s) { return s->Mute(); },
         [&] {
             // The manager is already unmuted, so it must be muted first for the second call to
             // count as a change and reach the source.
             audio->SetMute(true);
             audio->SetMute(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = c.source();
        c.disturb(s);
        c.setSame();
        EXPECT_TRUE(c.stillDisturbed(s));
        c.setOther();
        EXPECT_FALSE(c.stillDisturbed(s)) << "a real change is applied";
    }
    EXPECT_FLOAT_EQ(audio->BackgroundVolume(), 0.8f);
}

TEST_F(AudioManagerTest, ANotANumberVolumeIsIgnored) {
    audio->SetMultipleVolume(0.5f);
    // NaN compares false with every number, so ordinary range and equality tests do not catch it
    // by themselves. The earlier 0.5 must stay in force.
    audio->SetMultipleVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(audio->MultipleVolume(), 0.5f);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Warning, "volume"));
}

// --- fades ---

TEST_F(AudioManagerTest, AGradualPauseFadesOutThenPausesAtChannelVolume) {
    audio->PlayBackgroundMusic(Clip("music", 10), true, 1);
    audio->PauseBackgroundMusic(true);
    AudioSource* s = audio->BackgroundSource();
    // The first frame only captures the start, so 61 frames are 60 steps, one second of the
    // two-second fade, and the volume lies strictly between its ends.
    Frames(61);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(s->GetVolume(), 0.0f);
    EXPECT_LT(s->GetVolume(), AudioManager::kMusicVolume);
    Frames(kFadeFrames - 61);
    EXPECT_FALSE(s->IsPlaying());
    // The fade reaches silence, but the paused source is put back to the channel volume. Otherwise
    // an unpause without a fade would resume inaudibly.
    EXPECT_FLOAT_EQ(s->GetVolume(), audio->BackgroundVolume());
    audio->UnPauseBackgroundMusic(false);
    Frames(1);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->GetVolume(), AudioManager::kMusicVolume);
}

TEST_F(AudioManagerTest, AGradualUnpauseFadesInToChannelVolume) {
    Node* target = Target("Speaker");
    // Runs the same fade-in on three channels; the world case binds its node inside the lambdas so
    // that it fits the same signatures.
    struct Case {
        const char* name;
        std::function<void()> play;
        std::function<void(bool)> pause;
        std::function<void(bool)> unpause;
        std::function<AudioSource*()> source;
        float volume;
    } cases[] = {
        {"background", [&] { audio->PlayBackgroundMusic(Clip("m", 10), true, 1); },
         [&](bool g) { audio->PauseBackgroundMusic(g); }, [&](bool g) { audio->UnPauseBackgroundMusic(g); },
         [&] { return audio->BackgroundSource(); }, AudioManager::kMusicVolume},
        {"world", [&] { audio->PlayWorldSound(target, Clip("w", 10), true, 1); },
         [&](bool g) { audio->PauseWorldSound(target, g); },
         [&](bool g) { audio->UnPauseWorldSound(target, g); }, [&] { return audio->WorldSource(target); },
         1.0f},
        {"single", [&] { audio->PlaySingleSound(Clip("s", 10), true, 1); },
         [&](bool g) { audio->PauseSingleSound(g); }, [&](bool g) { audio->UnPauseSingleSound(g); },
         [&] { return audio->SingleSource(); }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.play();
        c.pause(false);
        AudioSource* s = c.source();
        ASSERT_FALSE(s->IsPlaying());
        c.unpause(true);
        // No frame has run since the unpause: the source resumes immediately and at zero volume,
        // so there is no burst of full volume before the fade begins.
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_FLOAT_EQ(s->GetVolume(), 0.0f);
        Frames(61);
        EXPECT_GT(s->GetVolume(), 0.0f);
        EXPECT_LT(s->GetVolume(), c.volume);
        Frames(kFadeFrames - 61);
        EXPECT_FLOAT_EQ(s->GetVolume(), c.volume);
        EXPECT_TRUE(s->IsPlaying());
    }
}

TEST_F(AudioManagerTest, AWorldSoundPausesGradually) {
    Node* target = Target("Speaker");
    audio->PlayWorldSound(target, Clip("w", 10), true, 1);
    audio->PauseWorldSound(target, true);
    AudioSource* s = audio->WorldSource(target);
    // Two frames before the fade is over the sound must still play; the last two bring the count
    // to 121 and the pause.
    Frames(kFadeFrames - 2);
    EXPECT_TRUE(s->IsPlaying());
    Frames(2);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->GetVolume(), 1.0f);
}

TEST_F(AudioManagerTest, WhatComesAfterAFadeOutCancelsIt) {
    struct Case {
        const char* name;
        std::function<void()> after;  // half-way through the fade
        bool playing;
        float volume;
    };
    AudioClip* next = Clip("next", 10);
    // The first four actions end the fade and decide for themselves whether the music plays. The
    // last does not: the fade still leads to a pause, but the volume restored is the new 0.5 and
    // not the one the fade started from.
    const Case cases[] = {
        {"new music keeps playing", [&] { audio->PlayBackgroundMusic(next, true, 1); }, true,
         AudioManager::kMusicVolume},
        {"a plain unpause keeps it playing", [&] { audio->UnPauseBackgroundMusic(false); }, true,
         AudioManager::kMusicVolume},
        {"a pause at once pauses", [&] { audio->PauseBackgroundMusic(false); }, false,
         AudioManager::kMusicVolume},
        {"a stop stops", [&] { audio->StopBackgroundMusic(); }, false, AudioManager::kMusicVolume},
        {"the channel volume changed meanwhile is restored", [&] { audio->SetBackgroundVolume(0.5f); }, false,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the volume left by an earlier case, so that each one starts its fade from the
        // same level.
        audio->SetBackgroundVolume(AudioManager::kMusicVolume);
        audio->PlayBackgroundMusic(Clip("music", 10), true, 1);
        audio->PauseBackgroundMusic(true);
        Frames(60);
        c.after();
        // A whole fade length is added to the 60 frames already run, so a fade that was not
        // cancelled would have finished by now and paused the music.
        Frames(kFadeFrames);
        AudioSource* s = audio->BackgroundSource();
        EXPECT_EQ(s->IsPlaying(), c.playing);
        EXPECT_FLOAT_EQ(s->GetVolume(), c.volume);
    }
}
