// A floor marker's dark ring: shown only where the stud's own colour has less than 3:1 contrast with
// the floor plate's.
#include <gtest/gtest.h>

#include <ostream>

#include "board/marker_ring.h"
#include "engine/assets/asset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

using namespace cubefill;

namespace {

struct RingCase {
    float stud;  // grey level of the stud; the floor is mid grey (0.5)
    bool ring;
};
void PrintTo(const RingCase& c, std::ostream* os) {
    *os << "stud grey " << c.stud << (c.ring ? " ringed" : " bare");
}

class MarkerRingTest : public ::testing::TestWithParam<RingCase> {
  protected:
    engine::World world;
    engine::Node* Coloured(const char* name, engine::Material* material, engine::Node* parent = nullptr) {
        engine::Node* node = world.CreateNode(name, parent);
        node->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return node;
    }
};

// Against mid grey: white reads 4.0:1 and black 5.3:1 (bare); grey 0.89 is just over 3:1 (3.1, bare),
// grey 0.87 just under (2.95, ringed), a grey near the floor's own far under.
TEST_P(MarkerRingTest, TheRingShowsOnlyBelowThreeToOne) {
    const float v = GetParam().stud;
    engine::Material floorColour("floor", "standard", {0.5f, 0.5f, 0.5f, 1.0f});
    engine::Material studColour("stud", "standard", {v, v, v, 1.0f});
    engine::Node* plate = Coloured("plate", &floorColour);
    engine::Node* stud = Coloured("stud", &studColour, plate);
    engine::Node* ring = world.CreateNode("ring", stud);
    ring->SetActive(!GetParam().ring);
    FrameMarker(stud, plate);
    EXPECT_EQ(ring->ActiveSelf(), GetParam().ring);
}

INSTANTIATE_TEST_SUITE_P(Greys, MarkerRingTest,
                         ::testing::Values(RingCase{1.0f, false}, RingCase{0.0f, false},
                                           RingCase{0.89f, false}, RingCase{0.87f, true},
                                           RingCase{0.6f, true}, RingCase{0.5f, true}));

TEST(MarkerRingContrastTest, ColoursOfUnknownContrastAreRinged) {
    engine::World world;
    engine::Material white("white", "standard", glm::vec4(1.0f));
    engine::Node* plate = world.CreateNode("plate");  // no renderer: its colour is unknown
    engine::Node* stud = world.CreateNode("stud", plate);
    stud->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&white);
    engine::Node* ring = world.CreateNode("ring", stud);
    ring->SetActive(false);
    FrameMarker(stud, plate);
    EXPECT_TRUE(ring->ActiveSelf());
}

TEST(MarkerRingContrastTest, IsTheWcagRatio) {
    EXPECT_NEAR(ColourContrast(1, 1, 1, 0, 0, 0), 21.0f, 1e-3f);
    EXPECT_NEAR(ColourContrast(0, 0, 0, 1, 1, 1), 21.0f, 1e-3f);
    EXPECT_NEAR(ColourContrast(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f), 1.0f, 1e-6f);
    // Pure red on white: 4.0:1.
    EXPECT_NEAR(ColourContrast(1, 0, 0, 1, 1, 1), 3.998f, 1e-2f);
}

}  // namespace
