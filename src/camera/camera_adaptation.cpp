#include "camera/camera_adaptation.h"

#include <algorithm>
#include <cmath>

#include "core/dev_mode.h"
#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "flow/level_flow.h"
#include "leveldata/level_model.h"

namespace cubefill {

namespace {

// -1/18 as the single-precision constant the fitting is tuned with.
constexpr float kShiftPerHeight = -0.0555556f;

// Three decimals, halves to the even neighbour.
float Round3(float v) {
    return static_cast<float>(std::nearbyint(static_cast<double>(v) * 1000.0) / 1000.0);
}

engine::Node* FindTagged(engine::Node* node, std::string_view tag) {
    // A destroyed node hides its whole subtree from this depth-first search.
    if (node->IsDestroyed()) return nullptr;
    if (node->CompareTag(tag)) return node;
    for (size_t i = 0; i < node->ChildCount(); ++i)
        if (engine::Node* hit = FindTagged(node->GetChild(i), tag)) return hit;
    return nullptr;
}

float CameraHeightFor(int w, int h) {
    return 20.0f + static_cast<float>(std::max(w, h) - 9) * 1.25f;
}

// The camera's z before the first level since launch has begun.
float FirstLevelZ(int h) {
    return -2.5f + static_cast<float>(h - 9) * -0.1875f;
}

// The play position is shifted toward the player by an amount that grows with the camera height.
float PlayShift(float camY) {
    return (camY - 20.0f) * kShiftPerHeight - 1.5f;
}

float TrayScaleFor(float camY) {
    return 0.7f + (camY - 20.0f) * 0.03f;
}

}  // namespace

CameraAdaptation::PlayPlacement CameraAdaptation::PlayPlacementFor(int width, int height, int screenWidth,
                                                                   int screenHeight, float cameraX) {
    PlayPlacement p;
    const float camY = CameraHeightFor(width, height);
    // As Adaptive places a later level (SetValue on the first one lands within a rounding step of it).
    const float z = Round3(FirstLevelZ(height) + PlayShift(camY));
    p.camera = {cameraX, camY, z};
    p.tray = {cameraX, 1.0f, z + camY / -4.85f};
    p.trayScale = TrayScaleFor(camY);
    p.fieldOfView = FieldOfViewFor(screenWidth, screenHeight);
    return p;
}

float CameraAdaptation::FieldOfViewFor(int screenWidth, int screenHeight) {
    // Cross-multiplying in 64 bits compares the aspect ratios without overflow. 1080x2400 gives a
    // = 2400 and 75 degrees; 1080x1920, wider screens and a zero width give 60.
    const long long w = screenWidth, h = screenHeight;
    const float a =
        (h * 1080 > w * 1920 && w > 0) ? static_cast<float>(h) * 1080.0f / static_cast<float>(w) : 1920.0f;
    return a / 1920.0f * 60.0f;
}

engine::Node* CameraAdaptation::Tray() const {
    engine::World& world = GetWorld();
    for (size_t i = 0; i < world.RootCount(); ++i)
        if (engine::Node* hit = FindTagged(world.GetRoot(i), "GroupParent")) return hit;
    return nullptr;
}

void CameraAdaptation::FitFieldOfView() {
    const engine::Screen& screen = GetWorld().GetScreen();
    if (screen.width == fittedWidth_ && screen.height == fittedHeight_) return;
    auto* camera = GetComponent<engine::Camera>();
    if (!camera) return;
    camera->fieldOfView = FieldOfViewFor(screen.width, screen.height);
    fittedWidth_ = screen.width;
    fittedHeight_ = screen.height;
}

void CameraAdaptation::Start() {
    FitFieldOfView();
    mInitPosition = GetNode()->Position();
}

void CameraAdaptation::Adaptive() {
    LevelFlow* flow = LevelFlow::Instance();
    const LevelModel* level = flow ? flow->Level() : nullptr;
    if (!level) return;
    const int w = level->Width();
    const int h = level->Height();
    const float camY = CameraHeightFor(w, h);
    float z = FirstLevelZ(h);
    if (!flow->IsFirstStart()) z = z + PlayShift(camY);
    z = Round3(z);
    engine::Node* node = GetNode();
    const float x = node->Position().x;

    engine::Tweens::Move(node, {x, camY, z}, 0.25f);
    mInitPosition = {x, camY, z};
    if (engine::Node* tray = Tray()) {
        engine::Tweens::Move(tray, {x, 1.0f, z + camY / -4.85f}, 0.5f);
        engine::Tweens::Scale(tray, TrayScaleFor(camY), 0.5f);
    }
    // The later, longer move governs the camera's path.
    engine::Tweens::Move(node, mInitPosition, 0.5f);
}

void CameraAdaptation::SetValue() {
    engine::Node* node = GetNode();
    const Vector3 p = node->Position();
    engine::Node* tray = Tray();
    if (tray) engine::Tweens::Scale(tray, TrayScaleFor(p.y), 0.5f);
    const float z = Round3(mInitPosition.z + PlayShift(mInitPosition.y));
    engine::Tweens::Move(node, {p.x, p.y, z}, 0.5f);
    if (tray) engine::Tweens::Move(tray, {p.x, 1.0f, z + mInitPosition.y / -4.85f}, 0.5f);
}

void CameraAdaptation::SetValue(float l, float r, float t, float b) {
    left = l;
    right = r;
    top = t;
    bottom = b;
    // Must precede MovePos, which would otherwise head for mInitPosition and ignore the new
    // rectangle.
    isToEnd = false;
    MovePos();
}

void CameraAdaptation::MovePos() {
    Vector3 target;
    float s = 1.0f;
    if (isToEnd) {
        target = mInitPosition;
        LevelFlow* flow = LevelFlow::Instance();
        // Changes the local copy only; mInitPosition keeps its value for the next call.
        if (flow && !flow->IsFirstStart()) target.z -= 2.0f;
    } else {
        // Before a rectangle is stored the start values describe none: stay where the camera is.
        if (left > right || bottom > top) return;
        // The longer side decides the height: left -3, right 3, top 4, bottom -4 give size 8, camY
        // 32, z -6.4 and tray scale 1.
        const float size = std::max(right - left, top - bottom);
        const float camY = size * 4.0f;
        target = {(right + left) * 0.5f, camY, camY / -5.0f + (top + bottom) * 0.5f};
        s = (size + 2.0f) / 10.0f;
    }
    if (engine::Node* tray = Tray()) {
        engine::Tweens::Move(tray, {target.x, 1.0f, target.z + target.y / -5.0f}, 0.5f);
        engine::Tweens::Scale(tray, s, 0.5f);
    }
    engine::Tweens::Move(GetNode(), target, 0.5f);
}

void CameraAdaptation::Reset() {
    isToEnd = true;
    MovePos();
}

void CameraAdaptation::Update() {
    // Before the touch input's update (attached later), so a drag in a resized frame already sees
    // the new view.
    FitFieldOfView();
    if (!DevKeysEnabled()) return;
    if (GetWorld().GetInput().KeyPressed(engine::Key::M)) {
        isToEnd = !isToEnd;
        MovePos();
    }
}

}  // namespace cubefill
