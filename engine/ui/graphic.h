#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class RectTransform;

// A vertex of UI geometry: a position (local canvas units when built, screen pixels in a draw list) and
// a texture coordinate (v = 0 at the top row of the image).
struct UIVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
};

// Something a canvas draws and hit tests: a coloured shape on the node's rect.
class Graphic : public Component {
  public:
    glm::vec4 color{1.0f};
    // Hit by pointer raycasts (even where fully transparent, like common UI toolkits).
    bool raycastTarget = true;

    // A second colour multiplied in at draw time; a Button's colour transition writes it, so the
    // graphic's own colour stays the game's.
    const glm::vec4& Tint() const { return tint_; }
    void SetTint(const glm::vec4& tint);
    // color * tint.
    glm::vec4 FinalColor() const { return color * tint_; }

    // The node's rect, attached on first use.
    RectTransform* Rect() const;

    // Triangles (three vertices each) in the node's local space; nothing when there is nothing to draw.
    virtual void BuildMesh(std::vector<UIVertex>& out) = 0;

    uint64_t VisualHash() const override;

  protected:
    void Awake() override;

  private:
    glm::vec4 tint_{1.0f};
};

}  // namespace engine
