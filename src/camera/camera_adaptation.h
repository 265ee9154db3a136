#pragma once

#include <limits>

#include "core/common_tools.h"
#include "engine/scene/component.h"

namespace engine {
class Node;
}

namespace cubefill {

// On the main camera: widens the field of view on screens taller than 9:16 (again whenever the screen's
// size changes, so a resize or a rotation keeps the board and tray in view from the next drawn frame),
// places the camera for each level's size and moves the tray with it, and moves both into the play
// position when the first level since launch begins. Screens wider than 9:16 keep the 9:16 view's
// height: the same play area is seen, centred, with more of the background at its sides.
class CameraAdaptation : public engine::Component {
  public:
    void Adaptive();
    void SetValue();
    void SetValue(float l, float r, float t, float b);
    void MovePos();
    void Reset();

    Vector3 mInitPosition{0.0f};
    float left = std::numeric_limits<float>::max();
    float right = -std::numeric_limits<float>::max();
    float top = -std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::max();
    bool isToEnd = false;

    // The vertical field of view for a screen: 60 degrees, wider on screens taller than 9:16.
    static float FieldOfViewFor(int screenWidth, int screenHeight);

    // Where camera and tray come to rest once play has begun on a level of width x height cells: the
    // first level since launch gets there through SetValue, later levels through Adaptive. The content
    // tools check and cut waves against it, so it is the fitting's own arithmetic.
    struct PlayPlacement {
        Vector3 camera{0.0f};
        Vector3 tray{0.0f};
        float trayScale = 1.0f;
        float fieldOfView = 60.0f;
    };
    static PlayPlacement PlayPlacementFor(int width, int height, int screenWidth, int screenHeight,
                                          float cameraX = 0.0f);

  protected:
    void Start() override;
    void Update() override;

  private:
    // The tray, found by its tag each time it is moved.
    engine::Node* Tray() const;
    // Sets the field of view for the screen's current size when it differs from the one last fitted.
    void FitFieldOfView();

    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
};

}  // namespace cubefill
