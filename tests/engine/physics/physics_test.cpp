/*
 * Checks ray casts against box colliders: which box is hit, at what distance, point and normal,
 * and which boxes are skipped. The fixture owns a world, its helper puts boxes into it, and the
 * static Physics calls then cast against the current world without being handed one. Two
 * parameterised suites build on the same fixture, one for box shapes and transforms and one for
 * the ways a box can drop out of casts. Most rays start at the origin and run along +z, so an
 * expected distance is usually the z of the box minus half its depth.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Compares component by component, so a failure shows which axis is off, with the given label
// beside it.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Its direction has length one, so along this ray the hit distance equals the z of the hit point.
const Ray kAlongZ{{0, 0, 0}, {0, 0, 1}};

// Holds the world for one test. GoogleTest builds a new fixture for each test, so boxes do not
// carry over from one to the next.
class PhysicsTest : public ::testing::Test {
  protected:
    // Creates a node with a box collider on it. The returned pointer is not the caller's to
    // delete: it belongs to the node and is valid only until the collider, its node or the world
    // is destroyed.
    BoxCollider* MakeBox(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
                         Node* parent = nullptr) {
        Node* node = world_.CreateNode(name, parent);
        node->SetPosition(position);
        BoxCollider* box = node->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }

    World world_;
};

TEST_F(PhysicsTest, NearestOfSeveralBoxesWins) {
    // The boxes are created out of distance order, so the sorted results below cannot come from
    // creation order.
    BoxCollider* far = MakeBox("far", {0, 0, 15});
    BoxCollider* nearest = MakeBox("nearest", {0, 0, 5});
    BoxCollider* middle = MakeBox("middle", {0, 0, 10});
    // Spans x 2.5 to 3.5, so the ray at x 0 passes it although it is closest in z. It must be
    // missing from the list of all hits too.
    MakeBox("aside", {3, 0, 2});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, nearest);
    EXPECT_EQ(hit.node, nearest->GetNode());
    // The centre is at z 5 and the half depth is 0.5, so the near face is at 4.5.
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    ExpectNear(hit.point, {0, 0, 4.5f}, 1e-6f, "point");
    ExpectNear(hit.normal, {0, 0, -1}, 1e-6f, "normal");

    std::vector<RaycastHit> all = Physics::RaycastAll(kAlongZ);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, nearest);
    EXPECT_EQ(all[1].collider, middle);
    EXPECT_EQ(all[2].collider, far);
    EXPECT_FLOAT_EQ(all[2].distance, 14.5f);
}

// Both boxes fill the same space, so their distances tie at 4.5 and only the creation order can
// decide.
TEST_F(PhysicsTest, EquallyNearHitsGoToTheFirstCreated) {
    BoxCollider* first = MakeBox("first", {0, 0, 5});
    MakeBox("second", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, first);
}

// One row of the shape table: how the box is placed and sized, the ray, and the expected outcome.
// For a miss, the distance and normal are not looked at.
struct BoxCase {
    const char* name;
    glm::vec3 position, euler, scale, center, size;
    Ray ray;
    bool hits;
    float distance;
    glm::vec3 normal;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside
// BoxCase. It makes failures print the case name instead of raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsBoxShapeTest : public PhysicsTest, public ::testing::WithParamInterface<BoxCase> {};

// Builds one box from the table row and compares the hit with numbers worked out by hand. The
// collider's centre and size are in the node's local space, so rotation and scale act on them too.
TEST_P(PhysicsBoxShapeTest, HitsWhereTheTransformedBoxIs) {
    const BoxCase& c = GetParam();
    BoxCollider* box = MakeBox("box", c.position, c.size);
    box->GetNode()->SetEulerAngles(c.euler);
    box->GetNode()->SetLocalScale(c.scale);
    box->center = c.center;

    RaycastHit hit;
    ASSERT_EQ(Physics::Raycast(c.ray, &hit), c.hits);
    // The assertion above has already confirmed the miss, and there is no hit to compare.
    if (!c.hits) return;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    ExpectNear(hit.normal, c.normal, 1e-4f, "normal");
    // The direction is normalised first because some rows use longer ones, while distances are in
    // world units.
    ExpectNear(hit.point, c.ray.origin + glm::normalize(c.ray.direction) * c.distance, 1e-4f, "point");
}

constexpr float kR = 0.70710678f;  // cos 45

// In centre_offset the near face is at 10 + 2 - 0.5 = 11.5. In turned_then_thin_sideways the long
// side lies along z, leaving x 0.2 to 1.2, which the ray at x 0 misses; without the turn it would
// hit. The diamond's near faces follow |x| + |z| = 0.7071, so at x 0.1 the ray enters at z
// -0.6071, a distance of 9.3929. In slanted_ray it covers 9.5 in both x and z, hence 9.5 times the
// square root of two. Mirrored and negative sizes must still give a normal that faces the ray.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsBoxShapeTest,
    ::testing::Values(
        BoxCase{"unit", {0, 0, 10}, {}, {1, 1, 1}, {}, {1, 1, 1}, kAlongZ, true, 9.5f, {0, 0, -1}},
        BoxCase{"centre_offset",
                {0, 0, 10},
                {},
                {1, 1, 1},
                {0, 0, 2},
                {1, 1, 1},
                kAlongZ,
                true,
                11.5f,
                {0, 0, -1}},
        BoxCase{
            "stretched_along_ray", {0, 0, 10}, {}, {1, 1, 4}, {}, {1, 1, 1}, kAlongZ, true, 8.0f, {0, 0, -1}},
        // Local x, four long, turned onto world z.
        BoxCase{"turned_and_stretched",
                {0, 0, 10},
                {0, 90, 0},
                {4, 1, 1},
                {},
                {1, 1, 1},
                kAlongZ,
                true,
                8.0f,
                {0, 0, -1}},
        BoxCase{"turned_then_thin_sideways",
                {0.7f, 0, 10},
                {0, 90, 0},
                {4, 1, 1},
                {},
                {1, 1, 1},
                kAlongZ,
                false,
                0,
                {}},
        // Turned 45 degrees: the ray just right of the middle meets the face whose normal leans to +x.
        BoxCase{"diamond",
                {},
                {0, 45, 0},
                {1, 1, 1},
                {},
                {1, 1, 1},
                {{0.1f, 0, -10}, {0, 0, 1}},
                true,
                10.0f - (0.5f - 0.1f * kR) / kR,
                {kR, 0, -kR}},
        // Three long along its local x: the same ray now enters through the local -z face.
        BoxCase{"long_diamond",
                {},
                {0, 45, 0},
                {3, 1, 1},
                {},
                {1, 1, 1},
                {{0.1f, 0, -10}, {0, 0, 1}},
                true,
                10.0f - (0.5f + 0.1f * kR) / kR,
                {-kR, 0, -kR}},
        BoxCase{
            "from_above", {}, {}, {1, 1, 1}, {}, {2, 1, 2}, {{0, 10, 0}, {0, -1, 0}}, true, 9.5f, {0, 1, 0}},
        BoxCase{"mirrored", {0, 0, 10}, {}, {-1, 1, 1}, {}, {1, 1, 1}, kAlongZ, true, 9.5f, {0, 0, -1}},
        BoxCase{
            "negative_size", {0, 0, 10}, {}, {1, 1, 1}, {}, {-1, -1, -1}, kAlongZ, true, 9.5f, {0, 0, -1}},
        BoxCase{"long_direction",
                {0, 0, 10},
                {},
                {1, 1, 1},
                {},
                {1, 1, 1},
                {{0, 0, 0}, {0, 0, 5}},
                true,
                9.5f,
                {0, 0, -1}},
        BoxCase{"slanted_ray",
                {0, 0, 10},
                {},
                {1, 1, 1},
                {},
                {1, 1, 1},
                {{-9.5f, 0, 0}, {1, 0, 1}},
                true,
                9.5f * 1.41421356f,
                {0, 0, -1}},
        BoxCase{"grazing_miss",
                {0, 0, 10},
                {},
                {1, 1, 1},
                {},
                {1, 1, 1},
                {{0.6f, 0, 0}, {0, 0, 1}},
                false,
                0,
                {}},
        BoxCase{
            "pointing_away", {0, 0, 10}, {}, {1, 1, 1}, {}, {1, 1, 1}, {{0, 0, 0}, {0, 0, -1}}, false, 0, {}},
        BoxCase{
            "zero_direction", {0, 0, 10}, {}, {1, 1, 1}, {}, {1, 1, 1}, {{0, 0, 0}, {0, 0, 0}}, false, 0, {}},
        BoxCase{"flattened_by_zero_scale", {0, 0, 10}, {}, {1, 0, 1}, {}, {1, 1, 1}, kAlongZ, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The child's offset and size are both doubled by the parent's scale, so the near face is at 12 -
// 1 = 11.
TEST_F(PhysicsTest, ParentTransformsPlaceTheBox) {
    Node* parent = world_.CreateNode("parent");
    parent->SetPosition({0, 0, 10});
    parent->SetLocalScale({2, 2, 2});
    BoxCollider* box = MakeBox("child", {}, glm::vec3(1.0f), parent);
    // Set after MakeBox, which has already given the node a position through SetPosition.
    box->GetNode()->SetLocalPosition({0, 0, 1});  // world z 12, half extent 1

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_NEAR(hit.distance, 11.0f, 1e-5f);

    parent->SetEulerAngles({0, 90, 0});  // the child swings to world x 2
    EXPECT_FALSE(Physics::Raycast(kAlongZ, &hit));
    // The child is now centred at (2, 0, 10) with half extent 1, so a parallel ray at x 2 meets it
    // at z 9.
    ASSERT_TRUE(Physics::Raycast({{2, 0, 0}, {0, 0, 1}}, &hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
}

// Casts must see the present state of node and collider, with no step of the world in between. The
// near face goes to 20 - 0.5 = 19.5, then to 20 - 1.5 = 18.5 once the box is three deep.
TEST_F(PhysicsTest, MovingABoxMovesItsHits) {
    BoxCollider* box = MakeBox("box", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    box->GetNode()->SetPosition({0, 0, 20});
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_FLOAT_EQ(hit.distance, 19.5f);
    box->size = {1, 1, 3};  // fields are read at every cast
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_FLOAT_EQ(hit.distance, 18.5f);
}

// Triggers count as hits by default. Passing false as the last argument makes the ray go through
// the trigger at z 5 and reach the solid box behind it.
TEST_F(PhysicsTest, TriggersCanBeLeftOut) {
    BoxCollider* trigger = MakeBox("trigger", {0, 0, 5});
    trigger->isTrigger = true;
    BoxCollider* solid = MakeBox("solid", {0, 0, 10});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, trigger);
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit, Physics::kInfinity, false));
    EXPECT_EQ(hit.collider, solid);
    EXPECT_EQ(Physics::RaycastAll(kAlongZ, Physics::kInfinity, false).size(), 1u);
}

// The ways a box can drop out of casts. A new value needs a name in RemovalName and an entry in
// the suite's value list, or it is not tested.
enum class Removal { NodeInactive, ParentInactive, ColliderDisabled, NodeDestroyed, ColliderDestroyed };

// Also used to build the test names, so each result must be unique and made of letters, digits or
// underscores only.
const char* RemovalName(Removal r) {
    switch (r) {
        case Removal::NodeInactive:
            return "NodeInactive";
        case Removal::ParentInactive:
            return "ParentInactive";
        case Removal::ColliderDisabled:
            return "ColliderDisabled";
        case Removal::NodeDestroyed:
            return "NodeDestroyed";
        case Removal::ColliderDestroyed:
            return "ColliderDestroyed";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new one is not handled.
    return "?";
}

void PrintTo(Removal r, std::ostream* os) {
    *os << RemovalName(r);
}

class PhysicsExclusionTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

// Takes the nearer of two boxes out in the way the parameter says and expects the ray to reach the
// one behind it. The near box hangs under a group node so that switching off a parent can be tried
// as well.
TEST_P(PhysicsExclusionTest, RemovedBoxesAreSeenThrough) {
    Node* group = world_.CreateNode("group");
    BoxCollider* nearBox = MakeBox("near", {0, 0, 5}, glm::vec3(1.0f), group);
    BoxCollider* farBox = MakeBox("far", {0, 0, 10});
    switch (GetParam()) {
        case Removal::NodeInactive:
            nearBox->GetNode()->SetActive(false);
            break;
        case Removal::ParentInactive:
            group->SetActive(false);
            break;
        case Removal::ColliderDisabled:
            nearBox->SetEnabled(false);
            break;
        case Removal::NodeDestroyed:
            nearBox->GetNode()->Destroy();
            break;
        case Removal::ColliderDestroyed:
            nearBox->Destroy();
            break;
    }
    // No step has run yet, so a box whose destruction is still pending must already be ignored
    // here.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, farBox);
    EXPECT_EQ(Physics::RaycastAll(kAlongZ).size(), 1u);

    world_.Step();  // deferred destroys free the memory; casts must not touch it
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, farBox);
}

INSTANTIATE_TEST_SUITE_P(Removals, PhysicsExclusionTest,
                         ::testing::Values(Removal::NodeInactive, Removal::ParentInactive,
                                           Removal::ColliderDisabled, Removal::NodeDestroyed,
                                           Removal::ColliderDestroyed),
                         [](const auto& info) { return std::string(RemovalName(info.param)); });

// Physics calls take no world argument, so this pins down which one they search as worlds come and
// go.
TEST_F(PhysicsTest, OnlyTheCurrentWorldIsCast) {
    MakeBox("ours", {0, 0, 10});
    {
        World other;  // current while it lives
        // A null hit pointer is allowed when only the yes or no answer matters. The box at z 10 is
        // in the other world and must not be found.
        EXPECT_FALSE(Physics::Raycast(kAlongZ, nullptr));
        Node* theirs = other.CreateNode("theirs");
        theirs->SetPosition({0, 0, 3});
        theirs->AddComponent<BoxCollider>();
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
        EXPECT_EQ(hit.node, theirs);
    }
    // Makes the fixture's world the current one again, so the last cast has to find the box named
    // ours.
    world_.MakeCurrent();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.node->Name(), "ours");
}

// The near face is at 9.5, so a limit of 9 falls short and a limit of exactly 9.5 still hits.
TEST_F(PhysicsTest, MaxDistanceIsInclusive) {
    MakeBox("box", {0, 0, 10});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(kAlongZ, &hit, 9.0f));
    EXPECT_TRUE(Physics::Raycast(kAlongZ, &hit, 9.5f));
    EXPECT_TRUE(Physics::Raycast(kAlongZ, &hit, 100.0f));
    EXPECT_FALSE(Physics::Raycast(kAlongZ, &hit, -1.0f));
    // Comparisons with NaN are false, so a check that only rejects distances greater than the
    // limit would let this hit through.
    EXPECT_FALSE(Physics::Raycast(kAlongZ, &hit, std::nanf("")));
    // Measured in world units, not in multiples of an unnormalised direction.
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 4}}, &hit, 9.0f));
    EXPECT_TRUE(Physics::RaycastAll(kAlongZ, 9.0f).empty());
}

// Only entering a box counts as a hit. The ray starts in the middle of the first box, whose entry
// face is behind it at z -1, and its way out at z 1 is not reported.
TEST_F(PhysicsTest, RayFromInsideABoxSkipsIt) {
    BoxCollider* around = MakeBox("around", {0, 0, 0}, {2, 2, 2});
    BoxCollider* ahead = MakeBox("ahead", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(kAlongZ, &hit));
    EXPECT_EQ(hit.collider, ahead);
    std::vector<RaycastHit> all = Physics::RaycastAll(kAlongZ);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider, ahead);

    // Starting on the surface and heading in counts as entering at once.
    ASSERT_TRUE(Physics::Raycast({{0, 0, -1}, {0, 0, 1}}, &hit));
    EXPECT_EQ(hit.collider, around);
    // The near face is at z -1, exactly where this ray starts.
    EXPECT_FLOAT_EQ(hit.distance, 0.0f);
}

// The overload that fills a vector replaces its contents and returns the number of hits. Seven old
// entries shrink to two sorted ones, and a cast that finds nothing leaves the vector empty.
TEST_F(PhysicsTest, RaycastAllReusesTheCallersBuffer) {
    MakeBox("a", {0, 0, 5});
    MakeBox("b", {0, 0, 8});
    std::vector<RaycastHit> hits(7);
    EXPECT_EQ(Physics::RaycastAll(kAlongZ, hits), 2u);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_LT(hits[0].distance, hits[1].distance);
    EXPECT_EQ(Physics::RaycastAll({{0, 0, 0}, {0, 0, -1}}, hits), 0u);
    EXPECT_TRUE(hits.empty());
}

// The turn by 90 degrees takes local x to world -z and local z to world +x. Half extents stay in
// the order of the local axes: 2 * 3 / 2 = 3, 1 / 2 = 0.5 and 4 / 2 = 2. The centre offset runs
// along y, which neither the turn nor the x scale changes, so y is 2 + 0.5.
TEST_F(PhysicsTest, WorldBoxFollowsTheTransform) {
    BoxCollider* box = MakeBox("box", {1, 2, 3}, {2, 1, 4});
    box->center = {0, 0.5f, 0};
    box->GetNode()->SetEulerAngles({0, 90, 0});
    box->GetNode()->SetLocalScale({3, 1, 1});
    OrientedBox world = box->WorldBox();
    ExpectNear(world.center, {1, 2.5f, 3}, 1e-5f, "centre");
    ExpectNear(world.axes[0], {0, 0, -1}, 1e-5f, "x axis");
    ExpectNear(world.axes[2], {1, 0, 0}, 1e-5f, "z axis");
    ExpectNear(world.halfExtents, {3, 0.5f, 2}, 1e-5f, "half extents");
}

// A press on the screen picks what is drawn under the finger.
TEST_F(PhysicsTest, ScreenRayPicksTheBoxUnderThePointer) {
    // The screen size is set before anything is projected, as the conversions between world and
    // screen depend on it.
    world_.GetScreen().width = 1080;
    world_.GetScreen().height = 1920;
    Node* cameraNode = world_.CreateNode("Main Camera");
    cameraNode->SetTag("MainCamera");
    cameraNode->SetPosition({0, 20, -2.5f});
    cameraNode->SetEulerAngles({60, 0, 0});
    Camera* camera = cameraNode->AddComponent<Camera>();
    std::vector<BoxCollider*> cells;
    // Makes 7 x 7 = 49 unit boxes one unit apart, so neighbours touch and a ray that is off by a
    // cell hits the wrong one.
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) cells.push_back(MakeBox("cell", {x, 0.5f, z}));

    // Two opposite corners and the middle: x is the outer loop, so index 24 = 3 * 7 + 3 is the
    // cell at x 0, z 0.
    for (BoxCollider* cell : {cells.front(), cells[24], cells.back()}) {
        glm::vec3 top = cell->GetNode()->Position() + glm::vec3(0, 0.5f, 0);
        // Projects the middle of the top face and casts back through that screen point. One half
        // uses Camera::Main and the other the local pointer, so both must be the same camera for
        // the round trip to hold.
        glm::vec3 screen = Camera::Main()->WorldToScreenPoint(top);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(camera->ScreenPointToRay({screen.x, screen.y}), &hit));
        EXPECT_EQ(hit.collider, cell);
        ExpectNear(hit.normal, {0, 1, 0}, 1e-5f, "top face");
    }
}

}  // namespace
}  // namespace engine
