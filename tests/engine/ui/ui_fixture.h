#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>

#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace ui_test {

// The screen point of a canvas-space point on a 1080 x 1920 screen (scale 1: offset by the centre).
inline glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) {
    return canvasPoint + glm::vec2(540.0f, 960.0f);
}

// A press or a release at a canvas point, and the frame that dispatches it.
inline void PressAndStep(engine::World& world, glm::vec2 canvasPoint) {
    world.GetInput().QueuePointerDown(CanvasToScreen(canvasPoint));
    world.Step();
}
inline void ReleaseAndStep(engine::World& world, glm::vec2 canvasPoint) {
    world.GetInput().QueuePointerUp(CanvasToScreen(canvasPoint));
    world.Step();
}

// A world with a 1080 x 1920 screen (canvas scale 1, so canvas units are screen pixels) and one canvas.
struct UiWorld : ::testing::Test {
    UiWorld() {
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        world.GetScreen().width = 1080;
        world.GetScreen().height = 1920;
        canvasNode = world.CreateNode("UICanvas");
        canvas = canvasNode->AddComponent<engine::Canvas>();
    }

    // A node with a rect of `size` whose centre sits at `centre` in the parent's space (anchors and pivot
    // at the middle, so under the canvas `centre` is relative to the screen centre).
    engine::Node* MakeNode(engine::Node* parent, const std::string& name, glm::vec2 centre, glm::vec2 size) {
        engine::Node* n = world.CreateNode(name, parent);
        auto* rt = engine::RectTransform::Of(n);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(centre);
        return n;
    }
    engine::Image* MakeImage(engine::Node* parent, const std::string& name, glm::vec2 centre,
                             glm::vec2 size) {
        return MakeNode(parent, name, centre, size)->AddComponent<engine::Image>();
    }
    // Screen point of a canvas-space point (scale 1: offset by the screen centre).
    static glm::vec2 Screen(glm::vec2 canvasPoint) { return CanvasToScreen(canvasPoint); }

    engine::World world;
    engine::Node* canvasNode = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace ui_test
