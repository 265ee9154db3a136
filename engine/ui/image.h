#pragma once

#include "engine/assets/asset.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// Where a fill starts, by method (stored as an int like common UI toolkits).
namespace fill_origin {
inline constexpr int kLeft = 0, kRight = 1;                                                 // Horizontal
inline constexpr int kBottom = 0, kTop = 1;                                                 // Vertical
inline constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;  // Radial360
}  // namespace fill_origin

// A sprite (or a plain colour when it has none) stretched over the node's rect.
class Image : public Graphic {
  public:
    Ref<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360 only
    // Shrinks the drawn quad to the sprite's aspect inside the rect, placed by the rect's pivot.
    bool preserveAspect = false;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN counts as 0.
    void SetFillAmount(float amount);

    // Sizes the rect to the sprite's pixel size (scaled by 100 / its pixels per unit, so canvas units
    // map 1:1 to pixels), collapsing the anchors onto anchorMin as common toolkits do. No sprite: no change.
    void SetNativeSize();

    void BuildMesh(std::vector<UIVertex>& out) override;
    uint64_t VisualHash() const override;

  private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine
