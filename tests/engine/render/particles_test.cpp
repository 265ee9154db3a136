// Particle and trail simulation, headless.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/random.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Most tests step Simulate by hand with chosen times, which makes the particle counts exact; only
// the awake test relies on the world clock.
class ParticleTest : public ::testing::Test {
  protected:
    // Reseeding before each test makes the random directions and speeds repeat, whatever ran
    // earlier.
    void SetUp() override { Random::Seed(1234); }

    // Returns a system on an active node that stays idle until Play, unless playOnAwake is passed.
    // Its emission rate is zero, so a test that sets only burstCount sees nothing but bursts.
    ParticleSystem* Make(const char* name = "fx", Node* parent = nullptr, bool playOnAwake = false) {
        Node* n = world_.CreateNode(name, parent);
        // Awake runs inside AddComponent, so playOnAwake must be decided by then: start from an inactive
        // node, set the fields, then activate.
        n->SetActive(false);
        auto* ps = n->AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        ps->emissionRate = 0.0f;
        n->SetActive(true);
        return ps;
    }

    World world_;
};

TEST_F(ParticleTest, BurstAndRateEmitTheExpectedCounts) {
    ParticleSystem* ps = Make();
    ps->burstCount = 7;
    ps->emissionRate = 10.0f;
    ps->duration = 10.0f;
    // A lifetime far beyond the test keeps deaths out of the counts.
    ps->startLifetime = {100.0f, 100.0f};
    EXPECT_FALSE(ps->isPlaying());
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 0u) << "nothing before Play";

    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.1f);
    // The burst comes with the first step of the cycle, and 10 per second over 0.1 s adds one
    // more.
    EXPECT_EQ(ps->ParticleCount(), 7u + 1u);
    for (int i = 0; i < 9; ++i) ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 7u + 10u) << "one second at 10 per second";
    ps->Play();  // already playing: no new cycle, no second burst
    // Each half step is worth 0.5 of a particle, so the fraction must carry over between steps to
    // give 17 + 1 = 18. A second burst would make it 25.
    ps->Simulate(0.05f);
    ps->Simulate(0.05f);
    EXPECT_EQ(ps->ParticleCount(), 18u);
}

TEST_F(ParticleTest, LoopingRepeatsTheBurstEachCycleAndMaxParticlesCaps) {
    ParticleSystem* ps = Make();
    ps->burstCount = 5;
    // Steps of 0.125 are exact in binary, so four of them reach 0.5 without drift and the cycle
    // turns over on a known step.
    ps->duration = 0.5f;
    ps->startLifetime = {100.0f, 100.0f};
    ps->maxParticles = 12;
    ps->Play();
    for (int i = 0; i < 4; ++i) ps->Simulate(0.125f);  // the first cycle: one burst
    EXPECT_EQ(ps->ParticleCount(), 5u);
    ps->Simulate(0.125f);  // the second cycle opens
    EXPECT_EQ(ps->ParticleCount(), 10u);
    // These steps open a third and a fourth cycle. The third burst would reach 15, so only 2 of
    // its 5 particles fit under the cap of 12.
    for (int i = 0; i < 8; ++i) ps->Simulate(0.125f);
    EXPECT_EQ(ps->ParticleCount(), 12u) << "capped";
}

TEST_F(ParticleTest, ParticlesAgeDieAndFadeOverTheirLife) {
    ParticleSystem* ps = Make();
    ps->burstCount = 4;
    ps->startLifetime = {1.0f, 1.0f};
    ps->startColor = {1.0f, 0.5f, 0.25f, 0.8f};
    ps->colorOverLifeStart = {1, 1, 1, 1};
    ps->colorOverLifeEnd = {1, 1, 1, 0};
    ps->startSize = {0.4f, 0.4f};
    ps->sizeOverLifeEnd = 0.0f;
    // With looping off and no duration, the burst is the whole emission.
    ps->looping = false;
    ps->duration = 0.0f;
    ps->Play();
    ps->Simulate(0.01f);  // the burst
    ASSERT_EQ(ps->ParticleCount(), 4u);
    ps->Simulate(0.49f);
    // The reference is read only up to the next Simulate, which may remove the particle.
    const auto& p = ps->Particles()[0];
    EXPECT_NEAR(p.age, 0.49f, 1e-5f);
    // The burst came after this frame's ageing step, so it is 0.49 s old: alpha 0.8 * (1 - 0.49).
    EXPECT_NEAR(ps->ColorOf(p).a, 0.8f * 0.51f, 1e-4f);
    // Both life colours have green at 1, so only alpha fades.
    EXPECT_NEAR(ps->ColorOf(p).g, 0.5f, 1e-6f);
    EXPECT_NEAR(ps->SizeOf(p), 0.4f * 0.51f, 1e-4f);
    EXPECT_TRUE(ps->isPlaying()) << "a one-shot plays on while its particles live";
    // The age becomes 0.49 + 0.52 = 1.01, just past the one-second life.
    ps->Simulate(0.52f);
    EXPECT_EQ(ps->ParticleCount(), 0u);
    // The extra step gives the system a chance to notice that it is empty; the test does not
    // require the end in the same step as the last death.
    ps->Simulate(0.01f);
    EXPECT_FALSE(ps->isPlaying()) << "finished once the last particle died";
}

TEST_F(ParticleTest, GravityPullsParticlesDownFromTheNode) {
    ParticleSystem* ps = Make();
    ps->GetNode()->SetPosition({3, 5, 7});
    ps->burstCount = 3;
    // With no start speed, gravity is the only source of velocity.
    ps->startSpeed = {0.0f, 0.0f};
    ps->startLifetime = {10.0f, 10.0f};
    ps->gravity = 2.0f;
    ps->Play();
    ps->Simulate(0.01f);
    // Exact equality works because new particles are not moved in the step that emits them.
    for (const auto& p : ps->Particles()) EXPECT_EQ(p.position, glm::vec3(3, 5, 7));
    for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
    for (const auto& p : ps->Particles()) {
        EXPECT_NEAR(p.velocity.y, -9.81f * 2.0f * 1.0f, 1e-3f);
        EXPECT_NEAR(p.velocity.x, 0.0f, 1e-6f);
        // Semi-implicit steps: the fall lies between the exact 0.5 g t^2 and g t^2.
        float fall = 5.0f - p.position.y;
        // Ten steps of 0.1 s give 19.62 * 0.01 * (1 + ... + 10), about 10.79, which lies between
        // the bounds 9.81 and 19.62.
        EXPECT_GT(fall, 0.5f * 19.62f);
        EXPECT_LT(fall, 19.62f);
    }
}

TEST_F(ParticleTest, EmissionFollowsTheConeAroundTheNodeUpAxis) {
    ParticleSystem* ps = Make();
    ps->GetNode()->SetEulerAngles({90, 0, 0});  // up axis turned to +z
    ps->burstCount = 200;
    // Matches the burst, so the cap cannot cut the sample short.
    ps->maxParticles = 200;
    ps->coneAngle = 20.0f;
    ps->startSpeed = {2.0f, 3.0f};
    ps->startLifetime = {5.0f, 5.0f};
    ps->Play();
    ps->Simulate(0.01f);
    ASSERT_EQ(ps->ParticleCount(), 200u);
    for (const auto& p : ps->Particles()) {
        float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 2.0f - 1e-4f);
        EXPECT_LE(speed, 3.0f + 1e-4f);
        // Dividing by the speed is fine because it is at least about 2. A smaller angle has a
        // larger cosine, so staying inside the cone means being at or above cos 20, about 0.94.
        float cosAngle = glm::dot(p.velocity / speed, glm::vec3(0, 0, 1));
        EXPECT_GE(cosAngle, std::cos(glm::radians(20.0f)) - 1e-4f);
    }
}

TEST_F(ParticleTest, StopClearAndPlayWithChildren) {
    ParticleSystem* parent = Make("parent");
    ParticleSystem* child = Make("child", parent->GetNode());
    for (ParticleSystem* ps : {parent, child}) {
        ps->emissionRate = 20.0f;
        ps->startLifetime = {100.0f, 100.0f};
    }
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    // The parent is already playing, yet the call must still reach the child, which the default
    // argument includes.
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    for (int i = 0; i < 10; ++i) {
        parent->Simulate(0.1f);
        child->Simulate(0.1f);
    }
    // Ten steps of 0.1 s at 20 per second give 20. The child's equal count also shows that the
    // parent's Simulate does not advance it, which would have doubled it to 40.
    EXPECT_EQ(parent->ParticleCount(), 20u);
    EXPECT_EQ(child->ParticleCount(), 20u);

    parent->Stop();
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    // Half a second would have added 10 particles had emission gone on.
    parent->Simulate(0.5f);
    EXPECT_EQ(parent->ParticleCount(), 20u) << "stopping leaves live particles to finish";
    parent->Clear(false);
    EXPECT_EQ(parent->ParticleCount(), 0u);
    EXPECT_EQ(child->ParticleCount(), 20u);
    parent->Clear();
    EXPECT_EQ(child->ParticleCount(), 0u);

    child->Play(false);
    child->Stop(false, true);
    // Emit adds its particles at once, with no Simulate in between.
    child->Emit(3);
    EXPECT_EQ(child->ParticleCount(), 3u) << "Emit works when stopped";
}

TEST_F(ParticleTest, PlayOnAwakeRunsOnTheWorldClock) {
    ParticleSystem* ps = Make("auto", nullptr, true);
    // The system began playing inside Make, but no frame has run yet, so this rate holds from the
    // first one.
    ps->emissionRate = 30.0f;
    ps->startLifetime = {100.0f, 100.0f};
    EXPECT_TRUE(ps->isPlaying());
    world_.RunFrames(60);  // one simulated second
    // The tolerance of one allows for rounding in the summed frame times.
    EXPECT_NEAR(static_cast<float>(ps->ParticleCount()), 30.0f, 1.0f);
    ps->SetEnabled(false);
    size_t frozen = ps->ParticleCount();
    world_.RunFrames(30);
    EXPECT_EQ(ps->ParticleCount(), frozen) << "a disabled system does not simulate";
}

TEST_F(ParticleTest, QuadsFaceTheCameraAndWorldSpaceParticlesStayBehindAMovingNode) {
    ParticleSystem* ps = Make();
    ps->burstCount = 2;
    ps->startSpeed = {0.0f, 0.0f};
    ps->startSize = {0.5f, 0.5f};
    // An end factor of 1 keeps the size at 0.5 for life, so the quad's edge length is known.
    ps->sizeOverLifeEnd = 1.0f;
    ps->startLifetime = {10.0f, 10.0f};
    ps->Play();
    ps->Simulate(0.01f);
    // Moved after the burst, so old and new positions differ by 10 units and the two spaces are
    // easy to tell apart.
    ps->GetNode()->SetPosition({10, 0, 0});

    // The right vector is turned 45 degrees from the world axes, so a quad built along x and y
    // would fail the checks below.
    EffectView view{{0, 0, -10}, glm::normalize(glm::vec3(1, 0, 1)), {0, 1, 0}};
    EffectGeometry g;
    ps->BuildGeometry(view, g);
    // Four vertices and six indices for each of the two particles.
    ASSERT_EQ(g.vertices.size(), 8u);
    ASSERT_EQ(g.indices.size(), 12u);
    glm::vec3 centre(0.0f);
    for (int k = 0; k < 4; ++k) centre += g.vertices[k].position * 0.25f;
    EXPECT_NEAR(glm::length(centre), 0.0f, 1e-5f) << "emitted at the old position, kept in world space";
    // Corners 0 to 1 run along the camera's right and 0 to 3 along its up; the checks depend on
    // this order.
    glm::vec3 across = g.vertices[1].position - g.vertices[0].position;
    glm::vec3 upward = g.vertices[3].position - g.vertices[0].position;
    EXPECT_NEAR(glm::length(across), 0.5f, 1e-5f);
    EXPECT_NEAR(glm::dot(glm::normalize(across), view.right), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(glm::normalize(upward), view.up), 1.0f, 1e-5f);

    // The old particles and, below, the old geometry are removed so that vertices 0 to 3 belong to
    // the particle emitted in local space.
    ps->Clear();
    ps->worldSpace = false;
    ps->Emit(1);
    g.Clear();
    ps->BuildGeometry(view, g);
    centre = glm::vec3(0.0f);
    for (int k = 0; k < 4; ++k) centre += g.vertices[k].position * 0.25f;
    EXPECT_NEAR(glm::distance(centre, glm::vec3(10, 0, 0)), 0.0f, 1e-5f) << "local space moves with the node";
}

// --- trails ---

class TrailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        node_ = world_.CreateNode("trail");
        trail_ = node_->AddComponent<TrailRenderer>();
        trail_->time = 1.0f;
        trail_->minVertexDistance = 0.5f;
    }
    World world_;
    Node* node_ = nullptr;
    TrailRenderer* trail_ = nullptr;
};

TEST_F(TrailTest, RecordsMovedPositionsAndForgetsOldOnes) {
    // Advance takes the current time in seconds, not a step, so the arguments in these tests only
    // rise.
    trail_->Advance(0.0);
    EXPECT_EQ(trail_->PointCount(), 1u);
    node_->SetPosition({0.2f, 0, 0});
    trail_->Advance(0.1);
    EXPECT_EQ(trail_->PointCount(), 1u) << "moved less than the minimum distance";
    node_->SetPosition({1, 0, 0});
    trail_->Advance(0.2);
    node_->SetPosition({2, 0, 0});
    trail_->Advance(0.6);
    ASSERT_EQ(trail_->PointCount(), 3u);
    // The ages are now 1.15, 0.95 and 0.55 s against a limit of 1 s, so only the first point goes.
    // The node has not moved, so none is added.
    trail_->Advance(1.15);
    ASSERT_EQ(trail_->PointCount(), 2u) << "the point from t = 0 is older than the trail's time";
    EXPECT_EQ(trail_->Points().front().position, glm::vec3(1, 0, 0));
    // Every stored point has expired, and with no earlier point to measure from, the current
    // position is recorded despite the node standing still.
    trail_->Advance(5.0);
    EXPECT_EQ(trail_->PointCount(), 1u) << "only the current position, recorded now";

    trail_->Clear();
    EXPECT_EQ(trail_->PointCount(), 0u);
    trail_->emitting = false;
    node_->SetPosition({9, 0, 0});
    trail_->Advance(5.1);
    EXPECT_EQ(trail_->PointCount(), 0u) << "not emitting: nothing recorded";
}

TEST_F(TrailTest, RibbonTapersFromTheNodeToTheTailAndFacesTheCamera) {
    trail_->startWidth = 0.4f;
    trail_->endWidth = 0.0f;
    trail_->startColor = {1, 0, 0, 1};
    trail_->endColor = {1, 0, 0, 0};
    // Records five points at 0, 0.25, 0.5, 0.75 and 1 s. The first is exactly as old as the limit
    // and must still be kept, since the tail checks use it.
    for (int i = 0; i <= 4; ++i) {
        node_->SetPosition({static_cast<float>(i), 0, 0});
        trail_->Advance(i * 0.25);
    }
    EffectView view{{2, 10, 0}, {1, 0, 0}, {0, 0, 1}};  // looking down from above
    EffectGeometry g;
    trail_->BuildGeometry(view, g);
    // Two vertices for each of the five points, and six indices for each of the four stretches
    // between them.
    ASSERT_EQ(g.vertices.size(), 10u);
    ASSERT_EQ(g.indices.size(), 4u * 6u);
    // The newest pair (at the node) is full width, the oldest (1 s old) has none.
    const auto& head0 = g.vertices[8];
    const auto& head1 = g.vertices[9];
    EXPECT_NEAR(glm::distance(head0.position, head1.position), 0.4f, 1e-5f);
    EXPECT_NEAR(head0.color.a, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(g.vertices[0].position, g.vertices[1].position), 0.0f, 1e-5f);
    EXPECT_NEAR(g.vertices[0].color.a, 0.0f, 1e-5f);
    // Seen from above the ribbon spreads sideways in the ground plane, not towards the camera.
    EXPECT_NEAR(head0.position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(head1.position.z - head0.position.z), 0.4f, 1e-5f);

    trail_->Clear();
    g.Clear();
    trail_->BuildGeometry(view, g);
    EXPECT_TRUE(g.vertices.empty()) << "a single position is no ribbon";
}

TEST_F(TrailTest, UpdateUsesGameTime) {
    // 0.45 lies between 0.4 and 0.5, the distances after four and five frames, so float rounding
    // cannot shift a point to another frame.
    trail_->minVertexDistance = 0.45f;
    // This frame records the start point before the node moves; the loop then adds 30 / 5 = 6, for
    // a total of 7.
    world_.RunFrames(1);
    for (int i = 1; i <= 30; ++i) {
        node_->SetPosition({i * 0.1f, 0, 0});
        world_.RunFrames(1);
    }
    // 0.1 units a frame against a 0.45 minimum: a point every 5 frames, all younger than 1 s.
    EXPECT_EQ(trail_->PointCount(), 7u);
    // Two seconds at rest outlast the one-second trail, leaving a single point at the node.
    world_.RunFrames(120);
    EXPECT_EQ(trail_->PointCount(), 1u);
}

}  // namespace
}  // namespace engine
