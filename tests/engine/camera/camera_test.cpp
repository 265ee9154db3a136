/*
 * Checks how cameras map between world, viewport and screen, which camera counts as the main one,
 * and the node angles these mappings rest on. Most expected values come from plain trigonometry
 * and not from the camera's own matrices. The conventions are left-handed: at zero angles a camera
 * looks along +z with +x to the right and +y up. Screen points are in pixels from the bottom left,
 * and their z is the depth along the view axis. Round trips then hold each mapping against its
 * inverse in several poses.
 */
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scene/euler.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

float Rad(float degrees) {
    return degrees * kPi / 180.0f;
}

// The tolerance applies to each component by itself, not to the distance between the points.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The board camera as the scenes set it up: above the board, looking forward and down.
class CameraTest : public ::testing::Test {
  protected:
    // A portrait screen with its centre at (540, 960), a point many of the tests below count on.
    void SetUp() override {
        world_.GetScreen().width = 1080;
        world_.GetScreen().height = 1920;
    }

    // Angles are in degrees. The default tag makes the camera a candidate for Camera::Main, and
    // tests pass another one to keep it out. The nodes all share one name, since the tag is what
    // counts.
    Camera* MakeCamera(glm::vec3 position, glm::vec3 euler, std::string tag = "MainCamera") {
        Node* node = world_.CreateNode("Main Camera");
        node->SetTag(std::move(tag));
        node->SetPosition(position);
        node->SetEulerAngles(euler);
        return node->AddComponent<Camera>();
    }

    World world_;
};

TEST_F(CameraTest, BoardCameraSeesOriginBelowScreenCentre) {
    Camera* camera = MakeCamera({0, 20, -2.5f}, {60, 0, 0});
    glm::vec3 s = camera->WorldToScreenPoint({0, 0, 0});

    EXPECT_NEAR(s.x, 540.0f, 1e-3f);
    // The origin lies atan(20 / 2.5) - 60 degrees below the view axis; half the view is 30 degrees.
    float below = std::atan2(20.0f, 2.5f) - Rad(60);
    // Turns the angle into a share of the half height and then into pixels. The angle is about
    // 22.9 degrees, so the share is 0.422 / 0.577 = 0.731 and the height (1 - 0.731) * 960, about
    // 258.
    float expectedY = (1.0f - std::tan(below) / std::tan(Rad(30))) * 0.5f * 1920.0f;
    EXPECT_NEAR(s.y, expectedY, 0.05f);
    EXPECT_GT(s.y, 0.0f);
    EXPECT_LT(s.y, 960.0f);
    // Depth along the forward axis (0, -sin 60, cos 60).
    EXPECT_NEAR(s.z, 20.0f * std::sin(Rad(60)) + 2.5f * std::cos(Rad(60)), 1e-3f);

    // +x is screen right; farther along +z on the board is higher on screen.
    EXPECT_GT(camera->WorldToScreenPoint({3, 0, 0}).x, 540.0f);
    EXPECT_LT(camera->WorldToScreenPoint({-3, 0, 0}).x, 540.0f);
    EXPECT_GT(camera->WorldToScreenPoint({0, 0, 5}).y, s.y);
}

TEST_F(CameraTest, DepthIsSignedDistanceAlongForward) {
    Camera* camera = MakeCamera({1, 2, 3}, {0, 90, 0});  // looking along +x
    EXPECT_NEAR(camera->WorldToScreenPoint({8, 2, 3}).z, 7.0f, 1e-4f);
    // x = -4 lies five units behind the eye at x = 1, so the depth is negative and not clamped to
    // 0. The offsets in y and z do not count.
    EXPECT_NEAR(camera->WorldToScreenPoint({-4, 5, 0}).z, -5.0f, 1e-4f);
    // Sideways offsets do not change the depth.
    EXPECT_NEAR(camera->WorldToScreenPoint({8, 9, -6}).z, 7.0f, 1e-4f);
}

TEST_F(CameraTest, ProjectionIsLeftHandedWithDepthFromZeroToOne) {
    Camera* camera = MakeCamera({0, 0, 0}, {0, 0, 0});
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 100.0f;
    glm::mat4 projection = camera->ProjectionMatrix();
    // Takes a point on the view axis in view space, where positive z is ahead, and returns its
    // depth after the divide by w.
    auto ndcDepth = [&](float z) {
        glm::vec4 clip = projection * glm::vec4(0, 0, z, 1);
        return clip.z / clip.w;
    };
    // The near plane must land on 0. With OpenGL's default depth range it would be -1.
    EXPECT_NEAR(ndcDepth(0.5f), 0.0f, 1e-5f);
    EXPECT_NEAR(ndcDepth(100.0f), 1.0f, 1e-5f);
    EXPECT_GT(ndcDepth(10.0f), ndcDepth(5.0f));
}

TEST_F(CameraTest, ViewIgnoresScaleAndFollowsParents) {
    Node* rig = world_.CreateNode("Rig");
    rig->SetPosition({0, 10, 0});
    rig->SetEulerAngles({90, 0, 0});  // looking straight down
    rig->SetLocalScale({3, 3, 3});
    Node* node = world_.CreateNode("Camera", rig);
    node->SetLocalPosition({0, 0, -1});  // 3 units up, through the parent's scale
    // An uneven scale on the camera's own node, which would distort the picture if it got into the
    // view matrix.
    node->SetLocalScale({0.5f, 2, 7});
    Camera* camera = node->AddComponent<Camera>();

    glm::vec3 below = camera->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(below.x, 540.0f, 1e-3f);
    EXPECT_NEAR(below.y, 960.0f, 1e-3f);
    // 10 units for the rig and 3 for the scaled offset. The parent's scale moves the eye but must
    // not stretch the distances seen from it.
    EXPECT_NEAR(below.z, 13.0f, 1e-4f);
    // Looking down with no roll, screen up is world +z.
    EXPECT_GT(camera->WorldToScreenPoint({0, 0, 2}).y, 960.0f);

    glm::mat4 view = camera->ViewMatrix();
    ExpectNear(glm::vec3(view * glm::vec4(0, 13, 0, 1)), {0, 0, 0}, 1e-4f, "the eye maps to the view origin");
}

struct RoundTripCase {
    const char* name;
    glm::vec3 position;
    glm::vec3 euler;
    float fov;
    bool orthographic;
    glm::ivec2 target;  // (0, 0): the world's screen
};

// GoogleTest finds this overload through the type's namespace and prints the name of a failing
// case instead of its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// Test base beside the one in CameraTest.
class CameraRoundTripTest : public CameraTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CameraRoundTripTest, WorldScreenWorld) {
    const RoundTripCase& c = GetParam();
    Camera* camera = MakeCamera(c.position, c.euler);
    camera->fieldOfView = c.fov;
    camera->orthographic = c.orthographic;
    camera->orthographicSize = 12.0f;
    if (c.target.x > 0) camera->SetTargetSize(c.target.x, c.target.y);

    const glm::vec3 points[] = {{0, 0, 0}, {10, 0, 10}, {-10, 0, -4}, {3.5f, 1, 7.25f}, {-7, 2.5f, 12}};
    for (const glm::vec3& p : points) {
        glm::vec3 screen = camera->WorldToScreenPoint(p);
        // The screen point keeps its depth in z. Without it a pixel would stand for a whole ray,
        // and there would be no single point to return to.
        ExpectNear(camera->ScreenToWorldPoint(screen), p, 2e-3f, std::string(c.name) + " screen");
        glm::vec3 viewport = camera->WorldToViewportPoint(p);
        // Viewport coordinates are fractions of the view, so multiplying by the pixel size must
        // give the screen point.
        EXPECT_NEAR(viewport.x * static_cast<float>(camera->PixelWidth()), screen.x, 1e-2f) << c.name;
        EXPECT_NEAR(viewport.y * static_cast<float>(camera->PixelHeight()), screen.y, 1e-2f) << c.name;
        ExpectNear(camera->ViewportToWorldPoint(viewport), p, 2e-3f, std::string(c.name) + " viewport");
    }
    // And from the screen side: corners and centre at a few depths.
    const glm::vec3 screens[] = {{0, 0, 5}, {1080, 1920, 30}, {540, 960, 18}, {100, 1500, 1}};
    for (glm::vec3 s : screens) {
        // The points are written for a 1080 x 1920 view. Scaling keeps their relative place on
        // other targets: the corner (1080, 1920) becomes (800, 600) on the smallest one.
        s.x *= static_cast<float>(camera->PixelWidth()) / 1080.0f;
        s.y *= static_cast<float>(camera->PixelHeight()) / 1920.0f;
        ExpectNear(camera->WorldToScreenPoint(camera->ScreenToWorldPoint(s)), s, 2e-2f,
                   std::string(c.name) + " from screen");
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRoundTripTest,
    ::testing::Values(RoundTripCase{"board", {0, 20, -2.5f}, {60, 0, 0}, 60, false, {}},
                      RoundTripCase{"tall_screen", {0, 35, -7.083f}, {60, 0, 0}, 73.125f, false, {}},
                      RoundTripCase{"turned_and_rolled", {5, 8, -20}, {15, 30, 10}, 45, false, {}},
                      RoundTripCase{"landscape_target", {0, 20, -2.5f}, {60, 0, 0}, 60, false, {1920, 1080}},
                      RoundTripCase{"orthographic", {0, 30, 0}, {90, 0, 0}, 60, true, {}},
                      RoundTripCase{
                          "orthographic_tilted", {-3, 20, -15}, {40, -20, 5}, 60, true, {800, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ScreenToWorldAtDepthZeroIsTheEyeInPerspective) {
    Camera* camera = MakeCamera({4, 20, -2.5f}, {60, 10, 0});
    // At depth 0 a perspective view has shrunk to a single point, so the pixel chosen makes no
    // difference.
    ExpectNear(camera->ScreenToWorldPoint({17, 1200, 0}), {4, 20, -2.5f}, 1e-4f, "depth 0");
}

TEST_F(CameraTest, CentreRayRunsAlongForwardFromTheNearPlane) {
    for (bool orthographic : {false, true}) {
        Camera* camera = MakeCamera({0, 20, -2.5f}, {60, 0, 0});
        camera->orthographic = orthographic;
        Ray ray = camera->ScreenPointToRay({540, 960});
        // Pitch 60 tips +z downwards to (0, -0.866, 0.5).
        glm::vec3 forward(0, -std::sin(Rad(60)), std::cos(Rad(60)));
        ExpectNear(ray.direction, forward, 1e-5f, "direction");
        // The test does not set the near plane, so 0.3 is the distance a new camera starts with.
        // Changing that default would fail here.
        ExpectNear(ray.origin, glm::vec3(0, 20, -2.5f) + forward * 0.3f, 1e-4f, "origin");
        camera->GetNode()->Destroy();
    }
}

TEST_F(CameraTest, OffCentreRayPassesThroughWhatShowsThere) {
    Camera* camera = MakeCamera({2, 20, -2.5f}, {60, 15, 0});
    const glm::vec3 targets[] = {{0, 0, 0}, {-8, 0, 9}, {9, 0, -3}};
    for (const glm::vec3& target : targets) {
        glm::vec3 screen = camera->WorldToScreenPoint(target);
        Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // The distance along the ray to the point nearest the target. It is a true distance
        // because the direction has length 1, as checked above. If the ray passes through the
        // target, the point there is the target itself.
        float along = glm::dot(target - ray.origin, ray.direction);
        ExpectNear(ray.GetPoint(along), target, 2e-3f, "ray through the pixel");
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheVerticalExtent) {
    Camera* camera = MakeCamera({0, 0, -10}, {0, 0, 0});
    camera->orthographic = true;
    camera->orthographicSize = 4.0f;
    // The half width follows from the aspect: 4 * 200 / 100 = 8.
    camera->SetTargetSize(200, 100);
    EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
    // Top edge at y = 4 and right edge at x = 8, whatever the depth.
    for (float z : {0.0f, 25.0f}) {
        glm::vec3 corner = camera->WorldToScreenPoint({8, 4, z});
        EXPECT_NEAR(corner.x, 200.0f, 1e-3f);
        EXPECT_NEAR(corner.y, 100.0f, 1e-3f);
    }
}

TEST_F(CameraTest, TargetSizeOverridesTheScreenUntilCleared) {
    Camera* camera = MakeCamera({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(camera->PixelWidth(), 1080);
    EXPECT_NEAR(camera->Aspect(), 1080.0f / 1920.0f, 1e-6f);
    camera->SetTargetSize(640, 480);
    EXPECT_TRUE(camera->HasTargetSize());
    // A point straight ahead shows at the centre, so its x is half the width in use: 640 / 2 =
    // 320.
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, 5}).x, 320.0f, 1e-3f);
    camera->ClearTargetSize();
    // The screen changes after the target size is cleared. Getting 720 / 2 = 360 shows that the
    // camera reads the current width and does not hold on to the earlier 1080.
    world_.GetScreen().width = 720;
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, 5}).x, 360.0f, 1e-3f);
}

TEST_F(CameraTest, FieldOfViewSetsTheVisibleHeight) {
    Camera* camera = MakeCamera({0, 0, 0}, {0, 0, 0});
    camera->fieldOfView = 90.0f;  // at depth d the view is 2d high
    // Half of 90 degrees has a tangent of 1, so at depth 10 the top edge is 10 units up, at pixel
    // row 1920.
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 10, 10}).y, 1920.0f, 1e-2f);
    camera->fieldOfView = 73.125f;
    // The angle spans the whole height, so its half leads to the top edge: 10 * tan(36.56
    // degrees), about 7.4.
    float top = 10.0f * std::tan(Rad(73.125f / 2));
    EXPECT_NEAR(camera->WorldToScreenPoint({0, top, 10}).y, 1920.0f, 1e-2f);
}

TEST_F(CameraTest, DegenerateSettingsStayFinite) {
    Camera* camera = MakeCamera({0, 20, -2.5f}, {60, 0, 0});
    // Taken as they are, these settings would lead to divisions by zero: no view angle, no near
    // distance, and a screen without height, on top of a far plane behind the eye.
    camera->fieldOfView = 0.0f;
    camera->nearClipPlane = 0.0f;
    camera->farClipPlane = -5.0f;
    world_.GetScreen().width = 0;
    world_.GetScreen().height = 0;
    auto finite = [](const glm::vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    EXPECT_TRUE(finite(camera->WorldToScreenPoint({1, 0, 3})));
    EXPECT_TRUE(finite(camera->ScreenToWorldPoint({10, 10, 5})));
    Ray ray = camera->ScreenPointToRay({0, 0});
    EXPECT_TRUE(finite(ray.origin));
    EXPECT_TRUE(finite(ray.direction));
    // A point in the eye's plane has no projection, but must not poison the caller with NaN.
    EXPECT_TRUE(finite(camera->WorldToScreenPoint(camera->GetNode()->Position() + glm::vec3(1, 0, 0))));
}

TEST_F(CameraTest, MainIsTheFirstLiveTaggedCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* untagged = MakeCamera({}, {}, "Untagged");
    // A live camera with another tag must not be used as a fallback.
    EXPECT_EQ(Camera::Main(), nullptr);
    // The disabled and the inactive camera are made before the live ones, so simply taking the
    // oldest tagged camera would fail.
    Camera* disabled = MakeCamera({}, {});
    disabled->SetEnabled(false);
    Camera* inactive = MakeCamera({}, {});
    inactive->GetNode()->SetActive(false);
    Camera* first = MakeCamera({}, {});
    Camera* second = MakeCamera({}, {});
    EXPECT_EQ(Camera::Main(), first);

    first->GetNode()->Destroy();  // absent at once, though freed at the end of the frame
    EXPECT_EQ(Camera::Main(), second);
    // Once active again it wins over the second camera, because it was made earlier. When it was
    // activated does not matter.
    inactive->GetNode()->SetActive(true);
    EXPECT_EQ(Camera::Main(), inactive);
    (void)untagged;

    {
        World other;  // now the current world: our cameras are not its cameras
        EXPECT_EQ(Camera::Main(), nullptr);
    }
    // Main searches the current world only, so the fixture's world is made current again before
    // its cameras are expected back.
    world_.MakeCurrent();
    EXPECT_EQ(Camera::Main(), inactive);
}

TEST_F(CameraTest, AllActiveIsSortedByDepth) {
    Camera* ui = MakeCamera({}, {}, "UICamera");
    ui->depth = 100;
    Camera* board = MakeCamera({}, {});
    board->depth = -1;
    Camera* off = MakeCamera({}, {});
    off->SetEnabled(false);
    Camera* sameDepthA = MakeCamera({}, {});
    Camera* sameDepthB = MakeCamera({}, {});
    // The lowest depth comes first. The two cameras with equal depth must keep the order in which
    // they were made, and the disabled one is left out. The tag does not matter, as the UI camera
    // is listed too.
    EXPECT_EQ(Camera::AllActive(), (std::vector<Camera*>{board, sameDepthA, sameDepthB, ui}));
    (void)off;
}

// --- node orientation conventions, which every camera relies on ---

TEST(NodeEulerTest, AxesFollowZThenXThenY) {
    World world;
    Node* node = world.CreateNode("n");
    node->SetEulerAngles({60, 0, 0});
    ExpectNear(node->Forward(), {0, -std::sin(Rad(60)), std::cos(Rad(60))}, 1e-6f, "pitch 60 looks down");
    node->SetEulerAngles({0, 90, 0});
    ExpectNear(node->Forward(), {1, 0, 0}, 1e-6f, "yaw 90 looks right");
    node->SetEulerAngles({0, 0, 90});
    ExpectNear(node->Right(), {0, 1, 0}, 1e-6f, "roll 90 turns right to up");
    // Order: x before y (the other order would look along +x) ...
    node->SetEulerAngles({90, 90, 0});
    // The pitch turns forward straight down, and the yaw about y then leaves it there.
    ExpectNear(node->Forward(), {0, -1, 0}, 1e-6f, "x then y");
    // ... and z before x (the other order would leave right pointing up).
    node->SetEulerAngles({90, 0, 90});
    // The roll turns right to +y, and the pitch then carries +y over to +z.
    ExpectNear(node->Right(), {0, 0, 1}, 1e-6f, "z then x");
}

struct EulerCase {
    glm::vec3 in;
    glm::vec3 out;  // the canonical angles read back, each in [0, 360)
};

void PrintTo(const EulerCase& c, std::ostream* os) {
    *os << "(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
}

class NodeEulerRoundTripTest : public ::testing::TestWithParam<EulerCase> {};

// Compares the angles first and then the rotations they stand for. A quaternion and its negative
// are the same rotation, so the dot product is taken without its sign.
TEST_P(NodeEulerRoundTripTest, ReadsBackTheSameRotation) {
    World world;
    Node* node = world.CreateNode("n");
    node->SetLocalEulerAngles(GetParam().in);
    glm::vec3 back = node->LocalEulerAngles();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(back[i], 0.0f);
        // Strictly below 360, so a tiny negative angle that gets rounded up to 360 would fail.
        EXPECT_LT(back[i], 360.0f);
    }
    ExpectNear(back, GetParam().out, 2e-2f, "angles");
    // Whatever the angles, they must rebuild the rotation.
    EXPECT_NEAR(std::abs(glm::dot(EulerToQuat(back), node->LocalRotation())), 1.0f, 1e-5f);
}

// Angles outside the range come back wrapped: 400 - 360 = 40, 725 - 720 = 5 and -370 + 720 = 350.
// At x = 90, roll turns against yaw about the same axis, so 40 degrees of roll read back as a yaw
// of 360 - 40 = 320.
INSTANTIATE_TEST_SUITE_P(
    Angles, NodeEulerRoundTripTest,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{60, 0, 0}, {60, 0, 0}},
                      EulerCase{{10, 20, 30}, {10, 20, 30}}, EulerCase{{-30, -45, -60}, {330, 315, 300}},
                      EulerCase{{45, 270, 180}, {45, 270, 180}}, EulerCase{{89, 10, 5}, {89, 10, 5}},
                      EulerCase{{400, 725, -370}, {40, 5, 350}},
                      // Past 90 the same rotation reads with x folded back.
                      EulerCase{{120, 0, 0}, {60, 180, 180}},
                      // Straight down: y and z turn about one axis; it goes into y.
                      EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{90, 0, 40}, {90, 320, 0}}));

}  // namespace
}  // namespace engine
