// Offscreen rendering through SDL's offscreen driver (an EGL pbuffer, no display server): pictures are
// checked where the camera math says things must land. Every test skips when no GL context can be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// Channels are plain ints rather than bytes, so that Near can subtract two of them and Luma can
// multiply them without wrapping around.
struct Rgb {
    int r, g, b;
};

// Reads the pixel under a point given in the coordinates of Camera::WorldToScreenPoint. Fractions
// are cut off and nothing is clamped, so the point must lie inside the picture; callers with a
// computed point keep it well within the view.
Rgb PixelAt(const Image8& image, glm::vec2 screen) {
    // Screen pixels count from the bottom, image rows from the top.
    int x = static_cast<int>(screen.x);
    // In a picture 960 rows high, screen y = 2 becomes row 960 - 1 - 2 = 957, close to the bottom
    // of the image.
    int y = image.height - 1 - static_cast<int>(screen.y);
    const uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2]};
}

// Weighted brightness in integer arithmetic. The weights add up to 1000, so white stays 255, while
// pure green gives 255 * 587 / 1000 = 149.
int Luma(Rgb c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 2) {
    // Each channel is held against the tolerance on its own and the bound is inclusive: with the
    // default of 2, a channel of 53 still passes for 51, but 54 does not.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // Carries both colours in the result, so a failing EXPECT_TRUE(Near(...)) prints what was read
    // and what was wanted instead of just "false".
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ") expected (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

// Adding 0.5 before the cut rounds to the nearest level: 0.5 becomes 127.5 + 0.5 = 128. Alpha is
// dropped, and channels are expected within 0 to 1 because nothing clamps them.
Rgb ToRgb(glm::vec4 c) {
    return {static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
            static_cast<int>(c.b * 255.0f + 0.5f)};
}

// Gives each test its own world, offscreen window and renderer. A test fills the world through the
// Add helpers, calls Render for a picture, and then compares pixels at projected world points and
// the counters in Stats.
class OffscreenRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads this variable when its video subsystem starts, so it has to be set before the
        // window is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions options;
        options.offscreen = true;
        options.msaaSamples = 0;  // exact colours up to the silhouettes
        // No context means the machine cannot run the test, which is a skip. Once a context
        // exists, a renderer that fails to start is a real failure, hence the ASSERT on the next
        // line.
        if (!window_.Open(world_, options)) GTEST_SKIP() << "no OpenGL ES context: " << window_.LastError();
        ASSERT_TRUE(renderer_.Init(window_)) << "a context exists but the renderer did not start";
        // Fixed numbers in the tests rest on this size: the corner probes at 537 and 957, the
        // canvas scale of 0.5 and the touch position of (270, 720).
        ASSERT_EQ(world_.GetScreen().width, 540);
        ASSERT_EQ(world_.GetScreen().height, 960);
    }
    // The renderer goes first, while the window and its GL context still exist for it to release
    // things in. GoogleTest calls this after a skipped or failed SetUp too, so both calls must
    // also cope with a start that got only part of the way.
    void TearDown() override {
        renderer_.Shutdown();
        window_.Close();
    }

    // Turns the camera with a left-handed look rotation, in which forward is +z. The position must
    // differ from lookAt, and the view must not run straight up or down, since it would then be
    // parallel to the up vector and leave the rotation undefined.
    Camera* AddCamera(glm::vec3 position, glm::vec3 lookAt, glm::vec4 background = {0.2f, 0.3f, 0.4f, 1.0f}) {
        Node* n = world_.CreateNode("Main Camera");
        n->SetTag("MainCamera");
        n->SetPosition(position);
        n->SetRotation(glm::quatLookAtLH(glm::normalize(lookAt - position), glm::vec3(0, 1, 0)));
        auto* cam = n->AddComponent<Camera>();
        cam->backgroundColor = background;
        return cam;
    }

    Light* AddLight(glm::vec3 direction) {
        Node* n = world_.CreateNode("Directional Light");
        // A look rotation needs an up vector that is not parallel to the direction. Straight down,
        // {0, -1, 0}, has |y| = 1 and takes +z as up; {1, -1.5, 0} normalises to y = -0.83 and
        // keeps +y.
        glm::vec3 up =
            std::abs(glm::normalize(direction).y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        n->SetRotation(glm::quatLookAtLH(glm::normalize(direction), up));
        auto* light = n->AddComponent<Light>();
        light->color = {1, 1, 1, 1};
        return light;
    }

    // The fixture keeps ownership and hands out a plain pointer. Names follow the count, m0, m1
    // and so on, so no two materials in a test share one.
    Material* MakeMaterial(const std::string& shader, glm::vec4 color) {
        materials_.push_back(
            std::make_unique<Material>("m" + std::to_string(materials_.size()), shader, color));
        return materials_.back().get();
    }

    // The mesh name doubles as the node's name. The material is only pointed to, so the same one
    // can be given to many meshes, as the board test does.
    MeshRenderer* AddMesh(const std::string& mesh, glm::vec3 position, Material* material,
                          glm::vec3 scale = glm::vec3(1.0f)) {
        Node* n = world_.CreateNode(mesh);
        n->SetPosition(position);
        n->SetLocalScale(scale);
        auto* r = n->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetSharedMaterial(material);
        return r;
    }

    // Draws the world directly, without World::Step, so no time passes between two pictures and
    // the only differences come from what the test changed itself.
    Image8 Render() {
        renderer_.Draw(world_);
        return renderer_.CaptureFrame();
    }

    World world_;
    Window window_;
    Renderer renderer_;
    // Held through unique_ptr so that a material keeps its address when the vector grows; the mesh
    // renderers were given raw pointers to them.
    std::vector<std::unique_ptr<Material>> materials_;
};

// Projects known world points with the camera's own WorldToScreenPoint and reads the picture
// there, so a disagreement between the camera math and the drawn image shows up as a wrong colour.
TEST_F(OffscreenRenderTest, CubesLandWhereTheCameraProjectsThemOnTheClearColour) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0});
    AddMesh("cube", {-2, 0, 0}, MakeMaterial("unlit", {1, 0, 0, 1}));
    AddMesh("cube", {2, 1, 0}, MakeMaterial("unlit", {0, 0, 1, 1}));
    Image8 image = Render();
    ASSERT_EQ(image.width, 540);
    ASSERT_EQ(image.height, 960);

    // The default background of AddCamera in bytes: 0.2, 0.3 and 0.4 times 255 give 51, 76.5
    // rounded up to 77, and 102.
    const Rgb clear{51, 77, 102};
    for (glm::vec2 corner : {glm::vec2(2, 2), glm::vec2(537, 2), glm::vec2(2, 957), glm::vec2(537, 957)})
        EXPECT_TRUE(Near(PixelAt(image, corner), clear));
    // Centres and points just inside and just outside each cube's front face.
    struct Probe {
        glm::vec3 world;
        Rgb colour;
    };
    // The cubes are one unit wide and their front faces lie at z = -0.5, towards the camera. The
    // left one spans x from -2.5 to -1.5, so -2.45 is just inside and -2.6 just outside. The last
    // probe looks through the gap between the two.
    const Probe probes[] = {
        {{-2, 0, -0.5f}, {255, 0, 0}}, {{-2.45f, 0.45f, -0.5f}, {255, 0, 0}},
        {{-2.6f, 0, -0.5f}, clear},    {{-2, 0.6f, -0.5f}, clear},
        {{2, 1, -0.5f}, {0, 0, 255}},  {{2.45f, 0.55f, -0.5f}, {0, 0, 255}},
        {{2, 1.6f, -0.5f}, clear},     {{0, 0, 0}, clear},
    };
    for (const Probe& p : probes) {
        glm::vec3 s = cam->WorldToScreenPoint(p.world);
        EXPECT_TRUE(Near(PixelAt(image, s), p.colour))
            << "at world (" << p.world.x << ", " << p.world.y << ", " << p.world.z << ")";
    }
    EXPECT_EQ(renderer_.Stats().meshDrawCalls, 1) << "one mesh and shader: the colours travel per instance";
    EXPECT_EQ(renderer_.Stats().instances, 2u);
    EXPECT_EQ(renderer_.Stats().cameras, 1);
}

TEST_F(OffscreenRenderTest, LitFacesFollowTheLightDirection) {
    // From equally far above and in front, the camera sees the top face and the face turned to -z
    // in one picture.
    Camera* cam = AddCamera({0, 3, -3}, {0, 0, 0});
    Light* light = AddLight({0, -1, 0});
    // With shadows off, the brightness of a face depends on its angle to the light alone.
    light->shadows = false;
    AddMesh("cube", {0, 0, 0}, MakeMaterial("standard", {1, 1, 1, 1}));
    glm::vec2 top(cam->WorldToScreenPoint({0, 0.5f, 0.1f}));
    glm::vec2 front(cam->WorldToScreenPoint({0, -0.1f, -0.5f}));

    Image8 fromAbove = Render();
    int topLit = Luma(PixelAt(fromAbove, top)), frontLit = Luma(PixelAt(fromAbove, front));
    EXPECT_GT(topLit, frontLit + 60) << "light from above: the top face is the bright one";

    // The same light now shines along +z, so the two faces should swap roles without any change to
    // the cube or the camera.
    light->GetNode()->SetRotation(glm::quatLookAtLH(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)));
    Image8 fromFront = Render();
    EXPECT_GT(Luma(PixelAt(fromFront, front)), Luma(PixelAt(fromFront, top)) + 60)
        << "light along +z falls on the face turned to -z";

    // At zero intensity only the ambient part is left. The front face is compared with frontLit,
    // its value under the overhead light, which ran parallel to that face and so gave it no direct
    // light either.
    light->intensity = 0.0f;
    Image8 ambientOnly = Render();
    EXPECT_LT(Luma(PixelAt(ambientOnly, front)), frontLit + 60);
    EXPECT_GT(Luma(PixelAt(ambientOnly, front)), 20) << "ambient light still shows the cube";
}

// Takes pictures with the caster in place, untouched, moved away and put back, and last with
// shadows off. The draw counters tell whether the shadow map was drawn again, and the pixels tell
// whether the result is right.
TEST_F(OffscreenRenderTest, ShadowsDarkenTheFloorBesideACasterAndOnlyThere) {
    Camera* cam = AddCamera({0, 8, -4}, {0, 0, 0});
    // The light travels 1 in x for every 1.5 it falls, so the cube's centre at height 1 casts to x
    // = 0.67 on the floor.
    Light* light = AddLight({1, -1.5f, 0});
    light->shadowStrength = 1.0f;
    AddMesh("plate", {0, -0.05f, 0}, MakeMaterial("standard", {0.9f, 0.9f, 0.9f, 1}), {12, 1, 12});
    MeshRenderer* cube = AddMesh("cube", {0, 1, 0}, MakeMaterial("standard", {0.8f, 0.2f, 0.2f, 1}));
    // The cube's shadow falls towards +x, from about x = 0.13 to 1.13.
    glm::vec2 shaded(cam->WorldToScreenPoint({0.9f, 0, 0}));
    // The mirror image of the shaded point, on the side facing the light, so both see the same
    // floor material at a similar distance from the camera.
    glm::vec2 sunny(cam->WorldToScreenPoint({-0.9f, 0, 0}));
    glm::vec2 farFloor(cam->WorldToScreenPoint({3, 0, 2}));

    Image8 withShadows = Render();
    EXPECT_EQ(renderer_.Stats().shadowDrawCalls, 2) << "plate and cube cast";
    EXPECT_FALSE(renderer_.Stats().shadowMapReused);

    // Nothing moved: the map is reused and shows the same shadow.
    Image8 still = Render();
    EXPECT_EQ(renderer_.Stats().shadowDrawCalls, 0);
    EXPECT_TRUE(renderer_.Stats().shadowMapReused);
    // Tolerance 0: a reused map must give the very same pixel, not merely a similar one.
    EXPECT_TRUE(Near(PixelAt(still, shaded), PixelAt(withShadows, shaded), 0));

    // The caster moves (the fitted light view stays the same): the map is drawn again, the shadow goes.
    cube->GetNode()->SetPosition({0, 1, 3});
    Image8 moved = Render();
    EXPECT_EQ(renderer_.Stats().shadowDrawCalls, 2);
    EXPECT_TRUE(Near(PixelAt(moved, shaded), PixelAt(withShadows, sunny), 3)) << "the old shadow spot is lit";
    cube->GetNode()->SetPosition({0, 1, 0});
    // Captured again with the cube back in place, so that this picture and the next differ in
    // nothing but the light's shadow switch.
    withShadows = Render();
    light->shadows = false;
    Image8 without = Render();
    EXPECT_EQ(renderer_.Stats().shadowDrawCalls, 0);

    int shadedLuma = Luma(PixelAt(withShadows, shaded));
    // A quarter darker at least. The next check repeats this against the same spot without
    // shadows, which rules out that the spot is darker for some other reason.
    EXPECT_LT(shadedLuma, Luma(PixelAt(withShadows, sunny)) * 3 / 4) << "the shadow is visible";
    EXPECT_LT(shadedLuma, Luma(PixelAt(without, shaded)) * 3 / 4);
    // No acne or peter-panning elsewhere: the lit floor looks the same with and without shadows.
    EXPECT_TRUE(Near(PixelAt(withShadows, sunny), PixelAt(without, sunny), 3));
    EXPECT_TRUE(Near(PixelAt(withShadows, farFloor), PixelAt(without, farFloor), 3));
}

// Changing the number of shadow samples may alter the soft edge of a shadow but not areas that are
// fully lit or fully shaded, so the probes stay away from edges.
TEST_F(OffscreenRenderTest, FourAndOneShadowTapsShadeLikeNine) {
    Camera* cam = AddCamera({0, 8, -4}, {0, 0, 0});
    AddLight({1, -1.5f, 0})->shadowStrength = 1.0f;
    AddMesh("plate", {0, -0.05f, 0}, MakeMaterial("standard", {0.9f, 0.9f, 0.9f, 1}), {12, 1, 12});
    AddMesh("cube", {0, 1, 0}, MakeMaterial("standard", {0.8f, 0.2f, 0.2f, 1}));
    // Close to the middle of the shadow, whose centre falls at x = 0.67.
    const glm::vec2 shaded(cam->WorldToScreenPoint({0.6f, 0, 0}));
    const glm::vec2 sunny(cam->WorldToScreenPoint({-0.9f, 0, 0}));
    // The top of the caster itself, where a surface wrongly shadowing itself would show.
    const glm::vec2 top(cam->WorldToScreenPoint({0, 1.5f, -0.2f}));
    // Checked before anything is changed, because the first picture relies on the default being 4.
    EXPECT_EQ(renderer_.Settings().shadowTaps, 4) << "the software rasteriser's choice";
    const Image8 four = Render();
    renderer_.Settings().shadowTaps = 9;
    const Image8 nine = Render();
    renderer_.Settings().shadowTaps = 1;
    const Image8 one = Render();
    for (glm::vec2 at : {shaded, sunny, top}) {
        EXPECT_TRUE(Near(PixelAt(four, at), PixelAt(nine, at), 4));
        EXPECT_TRUE(Near(PixelAt(one, at), PixelAt(nine, at), 4));
    }
    // Without this, three pictures that all lacked the shadow would agree with each other and
    // pass.
    EXPECT_LT(Luma(PixelAt(four, shaded)), Luma(PixelAt(four, sunny)) * 3 / 4);
}

TEST_F(OffscreenRenderTest, ABoardOf441CubesInThreeColoursIsOneDrawCallPlusTheShadowPass) {
    // Straight down onto the board, screen up along +z.
    Node* camNode = world_.CreateNode("Main Camera");
    // Centred over cells 0 to 20 in x and z. The angles are set directly because AddCamera cannot
    // look straight down.
    camNode->SetPosition({10, 36, 10});
    camNode->SetEulerAngles({90, 0, 0});
    Camera* cam = camNode->AddComponent<Camera>();
    AddLight({0.3f, -1, 0.4f});
    // Unlit, so each pixel should equal its material's colour and can be compared exactly,
    // whatever the light does.
    Material* colours[3] = {MakeMaterial("unlit", {0.9f, 0.1f, 0.1f, 1}),
                            MakeMaterial("unlit", {0.1f, 0.8f, 0.2f, 1}),
                            MakeMaterial("unlit", {0.2f, 0.3f, 0.9f, 1})};
    // Direct neighbours never share a colour: one step in x changes the index by 1 and one step in
    // z by 2, modulo 3. Cells (0,0), (1,0) and (0,1) get 0, 1 and 2, so a picture shifted by one
    // cell is caught. The scale of 0.9 leaves gaps of 0.1.
    for (int x = 0; x < 21; ++x)
        for (int z = 0; z < 21; ++z) AddMesh("cube", {x, 0, z}, colours[(x + 2 * z) % 3], glm::vec3(0.9f));

    Image8 image = Render();
    const RenderStats& stats = renderer_.Stats();
    // Three materials still make one call because mesh and shader are the same; the single shadow
    // call covers all the cubes as well.
    EXPECT_EQ(stats.meshDrawCalls, 1);
    EXPECT_EQ(stats.shadowDrawCalls, 1);
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.instances, 441u);
    EXPECT_EQ(stats.culled, 0u);
    int wrong = 0;
    for (int x = 0; x < 21; ++x)
        for (int z = 0; z < 21; ++z) {
            // The centre of the cube's top face: half of 0.9 is 0.45.
            glm::vec3 s = cam->WorldToScreenPoint({x, 0.45f, z});
            // An ASSERT, since PixelAt must not be asked for a column outside the picture.
            ASSERT_GT(s.x, 0.0f);
            ASSERT_LT(s.x, 540.0f);
            // Counted instead of expected one by one, so a broken board reports a single number
            // rather than up to 441 failures.
            if (!Near(PixelAt(image, s), ToRgb(colours[(x + 2 * z) % 3]->Color()))) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "cells showing another colour than their cube's";
    // The gaps between cubes show the clear colour.
    EXPECT_TRUE(
        Near(PixelAt(image, cam->WorldToScreenPoint({10.5f, 0, 10.5f})), ToRgb(cam->backgroundColor)));
}

TEST_F(OffscreenRenderTest, CamerasDrawInDepthOrderWithTheirClearFlags) {
    // The overlay is created before the base camera but has the higher depth, so drawing in
    // creation order would give the wrong picture.
    Camera* overlay = AddCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1});
    overlay->depth = 1;
    // Clears depth but keeps the colours already there, so the base camera's red should remain
    // wherever the overlay draws nothing.
    overlay->clearFlags = CameraClearFlags::DepthOnly;
    Camera* base = AddCamera({0, 0, -10}, {0, 0, 0}, {1, 0, 0, 1});
    base->depth = -1;
    Camera* thumbnail = AddCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0, 1});
    thumbnail->SetTargetSize(64, 64);  // draws to a target of its own, not the screen
    AddMesh("cube", {0, 0, 0}, MakeMaterial("unlit", {1, 1, 1, 1}));

    Image8 image = Render();
    // Three cameras exist; the one with its own target is not counted among those drawn to the
    // screen.
    EXPECT_EQ(renderer_.Stats().cameras, 2);
    EXPECT_TRUE(Near(PixelAt(image, {5, 5}), {255, 0, 0})) << "the base camera's clear shows through";
    EXPECT_TRUE(Near(PixelAt(image, overlay->WorldToScreenPoint({0, 0, -0.5f})), {255, 255, 255}));

    // Now the overlay wipes the colours too, and its blue must replace the red at the same pixel.
    overlay->clearFlags = CameraClearFlags::Color;
    image = Render();
    EXPECT_TRUE(Near(PixelAt(image, {5, 5}), {0, 0, 255})) << "the later camera clears over the earlier one";
}

// Places a four-colour sprite above the centre and a masked child below it on a black background,
// so orientation, scale, blending and clipping can each be read from single pixels.
TEST_F(OffscreenRenderTest, UiImagesSpritesAndMasksDrawOverTheScene) {
    AddCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 0, 1});
    Node* canvasNode = world_.CreateNode("Canvas");
    canvasNode->AddComponent<Canvas>();

    // A 2 x 2 sprite: red, green on the top row; blue, white below.
    Sprite sprite("quadrants.png", 2, 2,
                  {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Node* pictureNode = world_.CreateNode("picture", canvasNode);
    auto* picture = pictureNode->AddComponent<Image>();
    picture->sprite = &sprite;
    RectTransform* pictureRect = RectTransform::Of(pictureNode);
    pictureRect->SetSizeDelta({400, 400});
    pictureRect->SetAnchoredPosition({-200, 400});

    Node* maskNode = world_.CreateNode("mask", canvasNode);
    maskNode->AddComponent<Image>()->color = {0.5f, 0.5f, 0.5f, 1};
    maskNode->AddComponent<Mask>();
    RectTransform* maskRect = RectTransform::Of(maskNode);
    maskRect->SetSizeDelta({200, 200});
    maskRect->SetAnchoredPosition({0, -400});
    Node* childNode = world_.CreateNode("child", maskNode);
    // Half-transparent green over grey 0.5: red and blue become 0.25, which is 64, and green
    // becomes 0.5 + 0.25 = 0.75, which is 191.
    childNode->AddComponent<Image>()->color = {0, 1, 0, 0.5f};
    // Far larger than the mask's 200 units: it overhangs by 200 units, or 100 pixels, on every
    // side, so the probes 20 pixels outside the mask would be green if clipping failed.
    RectTransform::Of(childNode)->SetSizeDelta({600, 600});

    Image8 image = Render();
    EXPECT_GE(renderer_.Stats().uiDrawCalls, 2);
    auto corners =
        pictureRect->GetWorldCorners();  // screen pixels: bottom-left, top-left, top-right, bottom-right
    glm::vec2 lo(corners[0]), hi(corners[2]);
    ASSERT_NEAR(hi.x - lo.x, 200.0f, 0.5f) << "400 canvas units at the 0.5 scale of a 540-pixel-wide screen";
    // Fractions of the picture's rectangle, counted from its bottom left. At 0.25 and 0.75 they
    // hit the texel centres, where even a smoothing filter gives the pure texel colour.
    auto at = [&](float fx, float fy) { return PixelAt(image, lo + (hi - lo) * glm::vec2(fx, fy)); };
    EXPECT_TRUE(Near(at(0.25f, 0.75f), {255, 0, 0})) << "the sprite's top-left texel shows at the top left";
    EXPECT_TRUE(Near(at(0.75f, 0.75f), {0, 255, 0}));
    EXPECT_TRUE(Near(at(0.25f, 0.25f), {0, 0, 255}));
    EXPECT_TRUE(Near(at(0.75f, 0.25f), {255, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(image, lo - glm::vec2(5, 5)), {0, 0, 0}));

    auto maskCorners = maskRect->GetWorldCorners();
    glm::vec2 mlo(maskCorners[0]), mhi(maskCorners[2]);
    // Inside the mask: half-transparent green over the grey mask graphic; outside: the child is clipped.
    EXPECT_TRUE(Near(PixelAt(image, (mlo + mhi) * 0.5f), {64, 191, 64}, 3));
    EXPECT_TRUE(Near(PixelAt(image, {(mlo.x + mhi.x) * 0.5f, mhi.y + 20}), {0, 0, 0}))
        << "clipped above the mask";
    EXPECT_TRUE(Near(PixelAt(image, {mlo.x - 20, (mlo.y + mhi.y) * 0.5f}), {0, 0, 0}))
        << "clipped left of it";
}

TEST_F(OffscreenRenderTest, ParticlesDrawAsCameraFacingQuads) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 0, 1});
    Node* fx = world_.CreateNode("fx");
    // Kept inactive until its settings are in place, so that activation already finds playOnAwake
    // off and no particle appears except the one emitted by hand.
    fx->SetActive(false);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 0;
    ps->startSpeed = {0, 0};
    // Two units across, so the particle reaches 1 unit from its centre, and with zero speed it
    // stays at the origin; the probe at x = 1.2 is just beyond it.
    ps->startSize = {2, 2};
    ps->startColor = {1, 1, 0, 1};
    ps->colorOverLifeEnd = {1, 1, 1, 1};
    fx->SetActive(true);
    ps->Emit(1);

    Image8 image = Render();
    EXPECT_EQ(renderer_.Stats().effectDrawCalls, 1);
    Rgb centre = PixelAt(image, cam->WorldToScreenPoint({0, 0, 0}));
    EXPECT_TRUE(Near(centre, {255, 255, 0}, 3)) << "the dot is solid in the middle";
    EXPECT_TRUE(Near(PixelAt(image, cam->WorldToScreenPoint({1.2f, 0, 0})), {0, 0, 0}))
        << "and ends at its size";
    ps->Clear();
    // Nothing is left to draw, so the effect pass makes no call. This also means that the single
    // call counted further down belongs to the trail alone.
    Render();
    EXPECT_EQ(renderer_.Stats().effectDrawCalls, 0);

    // A trail across the view: drawn through the same pass, solid where the node passed.
    Node* comet = world_.CreateNode("comet");
    auto* trail = comet->AddComponent<TrailRenderer>();
    trail->startWidth = trail->endWidth = 0.5f;
    trail->startColor = trail->endColor = {0, 1, 1, 1};
    trail->time = 10.0f;
    for (int i = -2; i <= 2; ++i) {
        comet->SetPosition({static_cast<float>(i), -2, 0});
        // The trail is fed by hand because the world is never stepped here. Positions -2 to 2 get
        // the times 0 to 4, well within the 10 seconds a point lives, so the whole path is still
        // there.
        trail->Advance(i + 2.0);
    }
    Image8 withTrail = Render();
    EXPECT_EQ(renderer_.Stats().effectDrawCalls, 1);
    EXPECT_TRUE(Near(PixelAt(withTrail, cam->WorldToScreenPoint({0.5f, -2, 0})), {0, 255, 255}, 3));
    // The trail is 0.5 wide, so it ends 0.25 from its line; this point lies 0.5 below it.
    EXPECT_TRUE(Near(PixelAt(withTrail, cam->WorldToScreenPoint({0.5f, -2.5f, 0})), {0, 0, 0}));
}

TEST_F(OffscreenRenderTest, PumpEventsFeedsTheWorldUntilQuit) {
    // Drains whatever opening the window has queued, so that the next call deals with the pushed
    // touch.
    EXPECT_TRUE(window_.PumpEvents(world_));
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.touchId = 7;
    touch.tfinger.fingerId = 3;
    touch.tfinger.x = 0.5f;
    touch.tfinger.y = 0.25f;
    ASSERT_EQ(SDL_PushEvent(&touch), 1);
    // Set before pumping: the screen saver switch is expected to follow this flag within the
    // PumpEvents call.
    world_.GetScreen().keepAwake = true;
    EXPECT_TRUE(window_.PumpEvents(world_));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // The touch is read from the input only after a step of the world has taken it in.
    world_.Step();
    ASSERT_EQ(world_.GetInput().TouchCount(), 1);
    // SDL gives finger positions as fractions from the top left: 0.5 * 540 = 270, and 0.25 from
    // the top is 0.75 * 960 = 720 from the bottom.
    EXPECT_EQ(world_.GetInput().GetTouch(0).position, glm::vec2(270.0f, 720.0f));
    EXPECT_TRUE(world_.GetInput().PrimaryDown());

    world_.GetScreen().keepAwake = false;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // False tells the caller to stop, yet the released keepAwake must still have taken effect in
    // this same call.
    EXPECT_FALSE(window_.PumpEvents(world_));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(OffscreenRenderTest, ScreenshotsAreWrittenTopDownAfterTheFrameWasShown) {
    Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0});
    AddMesh("cube", {0, 3, 0}, MakeMaterial("unlit", {1, 0.5f, 0, 1}));
    // Here the world drives the renderer through its render phase, unlike the other tests, which
    // call Draw themselves.
    world_.AddSystem(FramePhase::Render, &renderer_);
    world_.RunFrames(2);  // drawn and presented by the world's render phase
    world_.RemoveSystem(&renderer_);
    EXPECT_EQ(renderer_.Stats().cameras, 1);

    // The process id keeps test processes running side by side from writing to the same file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("cubefill_render_test_shot_" + std::to_string(getpid()) + ".png"))
                           .string();
    ASSERT_TRUE(renderer_.SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    // Asks for 4 channels whatever the file holds, which the offset of 4 bytes per pixel below
    // depends on.
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    glm::vec3 s = cam->WorldToScreenPoint({0, 3, -0.5f});
    // Screen y counts up from the bottom while file rows count down from the top, hence the flip.
    int x = static_cast<int>(s.x), row = h - 1 - static_cast<int>(s.y);
    const unsigned char* p = png + (static_cast<size_t>(row) * w + x) * 4;
    EXPECT_TRUE(Near({p[0], p[1], p[2]}, {255, 128, 0})) << "the cube above the centre is in the upper half";
    // The cube stands at y = 3, above the point the camera looks at; a file written upside down
    // would have it in the lower half.
    EXPECT_LT(row, h / 2);
    EXPECT_EQ(p[3], 255);
    stbi_image_free(png);
    std::filesystem::remove(path);

    ScopedLogCapture log;
    // The folder does not exist, so writing must fail, return false and name the file in the error
    // log.
    EXPECT_FALSE(renderer_.SaveScreenshot("/nonexistent-folder-xyz/shot.png"));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "shot.png"));
}

// --- without a context ---

TEST(RendererWithoutContextTest, DoesNothingAndSaysSo) {
    World world;
    Renderer renderer;
    EXPECT_FALSE(renderer.Ready());
    // Must return quietly although Init was never called; reaching the next line is the check.
    renderer.Tick(world);
    ScopedLogCapture log;
    EXPECT_FALSE(renderer.SaveScreenshot("never.png"));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "never.png"));
    Window closed;
    // A window that was never opened has no context to offer, so Init has to refuse it.
    EXPECT_FALSE(renderer.Init(closed));
    EXPECT_FALSE(std::filesystem::exists("never.png"));
}

TEST(WindowDisplayTest, HasDisplayTellsARealDisplayFromTheFallbackDriver) {
    const char* savedDisplay = std::getenv("DISPLAY");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is removed.
    std::string display = savedDisplay ? savedDisplay : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string reason;
    EXPECT_FALSE(Window::HasDisplay(&reason));
    EXPECT_NE(reason.find("no display"), std::string::npos) << reason;

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_TRUE(Window::HasDisplay(&reason)) << "asked for by name, the offscreen driver counts";

    // With no driver named and no display set, whatever SDL falls back to must not pass for a
    // display.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(Window::HasDisplay(&reason));
    EXPECT_NE(reason.find("DISPLAY"), std::string::npos) << reason;
    // Puts the offscreen driver back for tests that run later in the same process, and then the
    // saved DISPLAY if there was one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

// SDL's X11 driver chooses GLX or EGL when its video starts; the display check is the first start, so the
// EGL hint must already be there (set later, SDL opens a GLX context and Mesa a second rasteriser).
TEST(WindowDisplayTest, TheDisplayCheckSetsTheEglHintBeforeVideoStarts) {
    // Removes a value that an earlier test in this process may have left, so that the hint found
    // below can only come from HasDisplay.
    SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
    ASSERT_EQ(SDL_GetHint(SDL_HINT_VIDEO_X11_FORCE_EGL), nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_TRUE(Window::HasDisplay());
    const char* hint = SDL_GetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
    // Stops the test on a missing hint before the string is compared.
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "1");
}

}  // namespace
}  // namespace engine
