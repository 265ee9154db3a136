// What the tween tests share: a world on simulated 1/60 s frames, actions run in a given frame's
// Update, and named events with the frame they happened in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"

namespace tween_test {

using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::SequenceHandle;
using engine::TweenHandle;
using engine::Tweens;

// Runs an action in its Update of one given frame (frame numbers start at 1).
class FrameAction : public engine::Component {
  public:
    int64_t frame = 0;
    std::function<void()> action;

  protected:
    void Update() override {
        if (GetWorld().GetClock().FrameCount() == frame && action) action();
    }
};

// Named events with the frame they happened in.
struct Events {
    engine::World& world;
    std::vector<std::pair<std::string, int64_t>> list;

    std::function<void()> Mark(std::string name) {
        return [this, name] { list.emplace_back(name, world.GetClock().FrameCount()); };
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : list) n += e.first == name;
        return n;
    }
    int64_t FrameOf(const std::string& name) const {
        for (const auto& e : list)
            if (e.first == name) return e.second;
        return -1;
    }
};

// Node re-normalises what it is given, which may move the last bit.
inline void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

inline float AngleBetween(const glm::quat& a, const glm::quat& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

class TweenTest : public ::testing::Test {
  protected:
    TweenTest() {
        world.GetClock().UseSimulatedTime(1.0 / 60);
        engine::Random::Seed(1234);
    }

    // Runs an action in the Update of a later frame.
    void AtFrame(int64_t frame, std::function<void()> action) {
        auto* c = world.CreateNode("action")->AddComponent<FrameAction>();
        c->frame = frame;
        c->action = std::move(action);
    }
    int64_t Frame() const { return world.GetClock().FrameCount(); }

    engine::World world;
    Node* node = world.CreateNode("n");
    Events events{world, {}};
};

}  // namespace tween_test
