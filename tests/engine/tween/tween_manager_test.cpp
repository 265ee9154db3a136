/*
 * Puts the tween system under its harder conditions: callbacks that kill, create or throw while
 * tweens are being advanced, more tweens than the set capacity, and several worlds at once. The
 * fixture's world steps simulated 1/60 s frames, and a tween made before the first frame stands at
 * elapsed 0 in frame 1, so it reaches time t in frame 1 + 60 t. Callbacks leave their names in
 * events, and the tests compare those counts and frames with node positions and the number of
 * active tweens. The TweenWorld cases build their own worlds because they test which world a tween
 * belongs to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween_fixture.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

namespace {

using namespace tween_test;

// --- callbacks and errors ---

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    Node* other = world.CreateNode("other");
    TweenHandle victim = Tweens::MoveX(other, 10, 2).OnComplete(events.Mark("victim"));
    // Declared before it is assigned, so that the lambda can capture it by reference and find the
    // finished handle in it when the tween completes.
    TweenHandle self;
    self = Tweens::MoveX(node, 1, 0.5f).OnComplete([&] {
        self.Kill(true);  // itself: already over
        victim.Kill();
        Tweens::MoveY(node, 2, 0.5f).OnComplete(events.Mark("chained"));
    });
    world.RunFrames(31);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(node->Position(), glm::vec3(1, 0, 0)) << "the chained tween starts in this frame at elapsed 0";
    world.RunFrames(40);
    // The chained tween has its elapsed 0 in frame 31 and needs 30 more frames for its 0.5 s,
    // hence 61.
    EXPECT_EQ(events.FrameOf("chained"), 61);
    EXPECT_EQ(events.Count("victim"), 0);
    EXPECT_EQ(node->Position(), glm::vec3(1, 2, 0));
}

TEST_F(TweenTest, SetCapacityFromASequenceCallbackIsSafe) {
    std::vector<SequenceHandle> filler;  // push the next sequence into a record made beyond the capacity
    for (int i = 0; i < 100; ++i) filler.push_back(Tweens::Sequence().AppendInterval(10));
    SequenceHandle s = Tweens::Sequence()
                           .InsertCallback(0,
                                           [this] {
                                               // The callback changes the pools while it is itself
                                               // being executed from one of their records. If that
                                               // record moved or were freed, the captured this read
                                               // on the next line would be gone.
                                               Tweens::SetCapacity(400, 400);
                                               events.Mark("after")();  // its own captures are still there
                                           })
                           .InsertCallback(0, events.Mark("next"))
                           .Append(Tweens::MoveX(node, 1, 0.1f));
    world.RunFrames(1);
    EXPECT_EQ(events.Count("after"), 1);
    EXPECT_EQ(events.Count("next"), 1);
    // The 0.1 s move ends in frame 7, while the 10 s fillers keep their records occupied.
    world.RunFrames(10);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(node->Position().x, 1.0f);
}

TEST_F(TweenTest, KillAllFromACallbackStopsEverything) {
    SequenceHandle s = Tweens::Sequence().Append(Tweens::MoveX(node, 1, 1)).SetLoops(-1);
    TweenHandle later = Tweens::MoveY(node, 1, 1).OnComplete(events.Mark("later"));
    // Fires in frame 16, while the other tweens are still under way; the endless sequence has no
    // other way to end.
    Tweens::MoveZ(node, 1, 0.25f).OnComplete([] { Tweens::KillAll(); });
    world.RunFrames(100);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(later.IsActive());
    EXPECT_EQ(events.Count("later"), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbacksAreLoggedAndTheRestGoesOn) {
    engine::ScopedLogCapture log;
    Node* other = world.CreateNode("other");
    float value = 0;
    Tweens::MoveX(node, 1, 0.5f).OnComplete([] { throw std::runtime_error("completion boom"); });
    Tweens::MoveY(node, 1, 0.5f).OnComplete(events.Mark("same frame"));
    Tweens::MoveX(other, 1, 1).OnComplete(events.Mark("later"));
    Tweens::Sequence()
        .AppendInterval(0.25f)
        .AppendCallback([] { throw std::runtime_error("callback boom"); })
        .Append(Tweens::MoveZ(other, 2, 0.25f))
        .OnComplete(events.Mark("sequence"));
    TweenHandle bad = Tweens::To([&] { return value; },
                                 [&](float v) {
                                     // With the start at 0 and the end at 1, the values pass 0.5
                                     // part-way. The tween must be stopped at the first throw: if
                                     // it went on, later frames would throw again and the error
                                     // count below would exceed three.
                                     if (v > 0.5f) throw std::runtime_error("setter boom");
                                     value = v;
                                 },
                                 1.0f, 1);
    world.RunFrames(70);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "completion boom"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "callback boom"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "setter boom"));
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 3u);
    const auto& entries = log->Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const engine::LogEntry& e) {
        return e.message.find("completion boom") != std::string::npos && e.origin == "tween on 'n'";
    })) << "the log names the tween's node";
    EXPECT_EQ(events.FrameOf("same frame"), 31);
    // 0.25 s of interval and 0.25 s of move make 0.5 s, so the throwing callback between them
    // neither stops nor delays the sequence.
    EXPECT_EQ(events.FrameOf("sequence"), 31);
    EXPECT_EQ(events.FrameOf("later"), 61);
    EXPECT_EQ(other->Position(), glm::vec3(1, 0, 2));
    EXPECT_FALSE(bad.IsActive());
    EXPECT_LE(value, 0.5f);
}

// --- pool and world ---

TEST_F(TweenTest, MoreTweensThanTheCapacityStillWork) {
    Tweens::SetCapacity(4, 1);
    constexpr int kCount = 300;
    int completions = 0;
    std::vector<Node*> nodes;
    for (int i = 0; i < kCount; ++i) {
        nodes.push_back(world.CreateNode("n" + std::to_string(i)));
        Tweens::LocalMove(nodes.back(), glm::vec3(static_cast<float>(i), 1, 0), 0.5f).OnComplete([&] {
            ++completions;
        });
    }
    constexpr int kSequences = 60;
    for (int i = 0; i < kSequences; ++i) Tweens::Sequence().Append(Tweens::Scale(nodes[i], 2, 0.25f));
    // A sequence counts once for itself and once for its inner tween: 300 + 60 * 2 = 420.
    EXPECT_EQ(Tweens::ActiveCount(), kCount + kSequences * 2);
    world.RunFrames(31);
    EXPECT_EQ(completions, kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(nodes[i]->LocalPosition(), glm::vec3(static_cast<float>(i), 1, 0));
    for (int i = 0; i < kSequences; ++i) ASSERT_EQ(nodes[i]->LocalScale(), glm::vec3(2));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // The records are reused.
    Tweens::MoveY(nodes[0], 5, 0.1f);
    world.RunFrames(7);
    EXPECT_EQ(nodes[0]->LocalPosition().y, 5.0f);
}

TEST(TweenWorld, EachWorldHasItsOwnManagerAndHandlesDieWithTheirWorld) {
    TweenHandle old;
    {
        engine::World first;
        Node* n = first.CreateNode("n");
        old = Tweens::MoveX(n, 1, 10);
        EXPECT_TRUE(old.IsActive());
        EXPECT_NE(engine::TweenManager::Find(first), nullptr);
    }
    EXPECT_FALSE(old.IsActive());
    old.Kill(true);
    engine::World second;
    second.GetClock().UseSimulatedTime(1.0 / 60);
    // Asking for the count must not create a manager, which the lookup on the next line confirms.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(engine::TweenManager::Find(second), nullptr) << "managers are made on first use";
    float v = 0;
    // This tween has no node to name a world, so it belongs to the current one, second.
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f);
    second.UnloadScene();  // the manager is kept across scene loads
    second.RunFrames(31);
    EXPECT_EQ(v, 1.0f);
}

TEST(TweenWorld, NodeTweensRunInTheirNodesWorld) {
    engine::World a;
    engine::World b;  // current
    a.GetClock().UseSimulatedTime(1.0 / 60);
    b.GetClock().UseSimulatedTime(1.0 / 60);
    Node* n = a.CreateNode("n");
    Tweens::MoveX(n, 1, 0.5f);
    // 40 frames would be enough for the 0.5 s move, but they pass in the wrong world, so the node
    // must stay where it is.
    b.RunFrames(40);
    EXPECT_EQ(n->Position().x, 0.0f);
    a.RunFrames(31);
    EXPECT_EQ(n->Position().x, 1.0f);
}

}  // namespace
