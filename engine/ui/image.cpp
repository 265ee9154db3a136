/*
 * Turns a rect, an optional sprite and fill settings into triangles. BuildMesh first fits the area
 * to the sprite's aspect if asked, then emits a full quad, a strip or a radial fan in normalised
 * coordinates, which Quad maps to positions and uvs. As both come from the same point, a partial
 * fill crops the sprite instead of squashing it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// A point of the drawn area: normalised (0..1 across the quad, y up) to local position and uv.
struct Quad {
    UIRect area;
    // The uv is flipped vertically because v = 0 is the image's top row: n = (0, 1), the top-left
    // corner, gets uv (0, 0).
    UIVertex At(glm::vec2 n) const {
        return {{area.x + n.x * area.width, area.y + n.y * area.height}, {n.x, 1.0f - n.y}};
    }
    void Triangle(std::vector<UIVertex>& out, glm::vec2 a, glm::vec2 b, glm::vec2 c) const {
        out.push_back(At(a));
        out.push_back(At(b));
        out.push_back(At(c));
    }
    void Rect(std::vector<UIVertex>& out, glm::vec2 lo, glm::vec2 hi) const {
        Triangle(out, lo, {lo.x, hi.y}, hi);
        Triangle(out, lo, hi, {hi.x, lo.y});
    }
};

// Where a ray from the centre of the unit square at this angle leaves it.
glm::vec2 BoundaryPoint(float angle) {
    const glm::vec2 d(std::cos(angle), std::sin(angle));
    // Stretches the longer component to 0.5, which lands on the square's edge: at 45 degrees t is
    // about 0.707 and the result is the corner (1, 1). The divisor is at least 0.707, never zero.
    const float t = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
    return glm::vec2(0.5f) + d * t;
}

void RadialFill(const Quad& q, float amount, int origin, bool clockwise, std::vector<UIVertex>& out) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Start directions: bottom, right, top, left.
    const float starts[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};
    const float start = starts[std::clamp(origin, 0, 3)];
    const float sweep = amount * 2.0f * kPi * (clockwise ? -1.0f : 1.0f);
    // Corners lie at odd multiples of 45 degrees; every one crossed becomes a vertex of the fan.
    std::vector<float> angles{start};
    const float quarter = kPi / 2;
    // Without the corner angles a triangle would cut across the square's corner. For origin 0,
    // clockwise, amount 0.5, the angles in degrees are -90, -135, -225 and -270, giving three
    // triangles.
    if (clockwise) {
        for (float a = std::floor((start - kPi / 4) / quarter) * quarter + kPi / 4; a > start + sweep;
             a -= quarter)
            if (a < start) angles.push_back(a);
    } else {
        for (float a = std::ceil((start - kPi / 4) / quarter) * quarter + kPi / 4; a < start + sweep;
             a += quarter)
            if (a > start) angles.push_back(a);
    }
    angles.push_back(start + sweep);
    const glm::vec2 centre(0.5f);
    for (size_t i = 0; i + 1 < angles.size(); ++i)
        q.Triangle(out, centre, BoundaryPoint(angles[i]), BoundaryPoint(angles[i + 1]));
}

}  // namespace

void Image::SetFillAmount(float amount) {
    // NaN needs its own test: std::clamp would pass it through, and since NaN never equals itself
    // the early return below would never apply.
    const float clamped = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (clamped == fillAmount_) return;
    fillAmount_ = clamped;
    if (GetNode()) GetWorld().RequestRedrawOf(GetNode());
}

uint64_t Image::VisualHash() const {
    // fillAmount_ is left out because its setter requests the redraw itself; the public fields
    // hashed here can change without a call.
    return VisualHasher()
        .Add(Graphic::VisualHash())
        .Add(sprite.Get())
        .Add(type)
        .Add(fillMethod)
        .Add(fillOrigin)
        .Add(fillClockwise)
        .Add(preserveAspect)
        .Value();
}

void Image::SetNativeSize() {
    const Sprite* s = sprite.Get();
    if (!s) return;
    const float ppu = s->PixelsPerUnit() > 0 ? s->PixelsPerUnit() : Sprite::kDefaultPixelsPerUnit;
    const float k = Sprite::kDefaultPixelsPerUnit / ppu;
    RectTransform* rt = Rect();
    // With the anchors together the parent adds nothing to the size, so sizeDelta is the size
    // itself. A 200 x 100 sprite at 50 pixels per unit has k = 2 and gets 400 x 200.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(glm::vec2(static_cast<float>(s->Width()), static_cast<float>(s->Height())) * k);
}

void Image::BuildMesh(std::vector<UIVertex>& out) {
    UIRect area = Rect()->GetRect();
    if (area.width <= 0.0f || area.height <= 0.0f) return;
    const Sprite* s = sprite.Get();
    if (preserveAspect && s && s->Width() > 0 && s->Height() > 0) {
        const float spriteRatio = static_cast<float>(s->Width()) / static_cast<float>(s->Height());
        const float rectRatio = area.width / area.height;
        const glm::vec2 pivot = Rect()->Pivot();
        // The side that is too long shrinks and the pivot splits the freed space: a square sprite
        // in a 200 x 100 rect becomes 100 wide and, with pivot.x = 0.5, moves right by 50.
        if (spriteRatio > rectRatio) {
            const float h = area.width / spriteRatio;
            area.y += (area.height - h) * pivot.y;
            area.height = h;
        } else {
            const float w = area.height * spriteRatio;
            area.x += (area.width - w) * pivot.x;
            area.width = w;
        }
    }
    const Quad q{area};
    if (type == ImageType::Simple || fillAmount_ >= 1.0f) {
        q.Rect(out, {0, 0}, {1, 1});
        return;
    }
    if (fillAmount_ <= 0.0f) return;
    switch (fillMethod) {
        case FillMethod::Horizontal:
            if (fillOrigin == fill_origin::kRight)
                q.Rect(out, {1.0f - fillAmount_, 0}, {1, 1});
            else
                q.Rect(out, {0, 0}, {fillAmount_, 1});
            break;
        case FillMethod::Vertical:
            if (fillOrigin == fill_origin::kTop)
                q.Rect(out, {0, 1.0f - fillAmount_}, {1, 1});
            else
                q.Rect(out, {0, 0}, {1, fillAmount_});
            break;
        case FillMethod::Radial360:
            RadialFill(q, fillAmount_, fillOrigin, fillClockwise, out);
            break;
    }
}

}  // namespace engine
