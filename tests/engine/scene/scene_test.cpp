/*
 * Checks a World's node tree and the life of its components: the order of callbacks, deferred
 * destruction, lookup by name, placement under a new parent and the simulated clock. Recorder
 * components write tagged lines through a global pointer, which the fixture aims at its own vector
 * for the length of one test. Tests then compare that vector with the order they expect. Enabling,
 * disabling and activating call back at once, while Start, Update and the notices of destruction
 * wait for a step, so many tests clear the trace just before the action they are about.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

// Null between tests, in which case Trace drops its line. It is global so that components can
// reach the trace without being handed it.
std::vector<std::string>* g_trace = nullptr;

void Trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// Logs each life-cycle callback under its tag, so that one trace can show how several components
// interleave.
class Recorder : public Component {
  public:
    explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}
    void Awake() override { Trace(tag_ + ".Awake"); }
    void OnEnable() override { Trace(tag_ + ".OnEnable"); }
    void Start() override { Trace(tag_ + ".Start"); }
    void Update() override { Trace(tag_ + ".Update"); }
    void OnDisable() override { Trace(tag_ + ".OnDisable"); }
    void OnDestroy() override { Trace(tag_ + ".OnDestroy"); }

  private:
    std::string tag_;
};

// Leaves no lines in the trace, for tests that only ask whether a component is there.
class Silent : public Component {};

class Thrower : public Component {
  public:
    int updates = 0;
    void Update() override {
        // Counted before the throw, so the number shows the calls made although none of them
        // finishes.
        ++updates;
        throw std::runtime_error("boom in update");
    }
};

struct SceneTest : ::testing::Test {
    void SetUp() override {
        g_trace = &trace;
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
    }
    // Runs before the fixture's members are destroyed, so a callback fired while the world is torn
    // down writes nothing.
    void TearDown() override { g_trace = nullptr; }
    std::vector<std::string> trace;
    World world;
};

}  // namespace

TEST_F(SceneTest, LifecycleRunsInOrderAcrossFrames) {
    Node* n = world.CreateNode("n");
    n->AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent; Start waits for the first frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    world.Step();
    // Start belongs to the first frame only, and that frame also has an Update; this second one
    // adds just another Update.
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
}

TEST_F(SceneTest, InactiveNodeDefersCreationUntilFirstActivation) {
    Node* parent = world.CreateNode("parent");
    parent->SetActive(false);
    Node* child = world.CreateNode("child", parent);
    // The parent is inactive, so not even Awake runs here.
    child->AddComponent<Recorder>("c");
    world.Step();
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Both held-back callbacks run inside this call; only Start and Update still need a frame.
    parent->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    world.Step();
    EXPECT_EQ(trace.back(), "c.Update");
    parent->SetActive(false);
    EXPECT_EQ(trace.back(), "c.OnDisable");
    trace.clear();
    world.Step();
    EXPECT_TRUE(trace.empty());
}

// Tags 1 and 3 sit on node b and 2 on node a, so the expected order follows attachment across the
// whole world, not node by node. The starts all come before the first update.
TEST_F(SceneTest, UpdatesFollowOrderOfAttachmentAndFirstFrameStepsComeFirst) {
    Node* a = world.CreateNode("a");
    Node* b = world.CreateNode("b");
    b->AddComponent<Recorder>("1");
    a->AddComponent<Recorder>("2");
    b->AddComponent<Recorder>("3");
    trace.clear();
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"1.Start", "2.Start", "3.Start", "1.Update", "2.Update",
                                               "3.Update"}));
}

TEST_F(SceneTest, DisabledComponentGetsNoUpdateAndStartsWhenEnabled) {
    Node* n = world.CreateNode("n");
    auto* r = n->AddComponent<Recorder>("r");
    trace.clear();
    // Disabled before its first frame, the component still owes its Start, which comes once it has
    // been enabled again.
    r->SetEnabled(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisable"})) << "disabling after OnEnable calls OnDisable";
    trace.clear();
    world.Step();
    EXPECT_TRUE(trace.empty());
    r->SetEnabled(true);
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update"}));
}

// Destroying the parent also takes its child and the child's component. References and lookups
// must miss all three at once, although the callbacks do not run until the end of the next step.
TEST_F(SceneTest, DestroyIsDeferredButReadsAsAbsentAtOnce) {
    Node* n = world.CreateNode("n");
    Node* child = world.CreateNode("child", n);
    auto* r = child->AddComponent<Recorder>("r");
    Ref<Node> nodeRef = n;
    Ref<Node> childRef = child;
    Ref<Recorder> compRef = r;
    world.Step();
    trace.clear();

    n->Destroy();
    EXPECT_FALSE(nodeRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(world.Find("n"), nullptr);
    EXPECT_TRUE(trace.empty()) << "callbacks wait for the end of the frame";

    world.Step();
    // The destroyed component gets no update in the frame it dies; its notices come at the end.
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(world.RootCount(), 0u);
    // The reference is empty by now, so this looks up id 0, which must belong to no object.
    EXPECT_EQ(Object::FindById(nodeRef.Get() ? 1 : 0), nullptr);
}

TEST_F(SceneTest, DestroyingChildThenParentInOneFrameFreesEachOnce) {
    Node* parent = world.CreateNode("p");
    Node* child = world.CreateNode("c", parent);
    child->AddComponent<Recorder>("c");
    parent->AddComponent<Recorder>("p");
    // Two nodes and two components are alive for the final count. The child is reached twice, by
    // its own Destroy and through its parent, yet the total must fall by exactly four.
    size_t liveBefore = Object::LiveCount();
    child->Destroy();
    parent->Destroy();
    world.Step();
    EXPECT_EQ(world.RootCount(), 0u);
    EXPECT_EQ(Object::LiveCount(), liveBefore - 4);
}

TEST_F(SceneTest, DestroyingAComponentLeavesItsNode) {
    Node* n = world.CreateNode("n");
    auto* r = n->AddComponent<Recorder>("r");
    n->AddComponent<Silent>();
    r->Destroy();
    EXPECT_EQ(n->GetComponent<Recorder>(), nullptr);
    // The lookup already misses the component before this step; the component count is checked
    // only after the step has removed it.
    world.Step();
    EXPECT_EQ(n->ComponentCount(), 1u);
    EXPECT_NE(n->GetComponent<Silent>(), nullptr);
}

// The recorder sits on the same node, behind the component that throws, so its updates show that
// one failure does not cut short the rest of the frame.
TEST_F(SceneTest, ExceptionsInCallbacksAreLoggedAndTheFrameGoesOn) {
    ScopedLogCapture log;
    Node* n = world.CreateNode("thrower");
    auto* t = n->AddComponent<Thrower>();
    n->AddComponent<Recorder>("after");
    trace.clear();
    world.Step();
    world.Step();
    EXPECT_EQ(t->updates, 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"after.Start", "after.Update", "after.Update"}));
    ASSERT_EQ(log->Count(LogSeverity::Error, "boom in update"), 2u);
    const LogEntry& e = log->Entries().front();
    // The origin must name both the component's type and its node. The two differ only in the case
    // of the first letter, so each search can match only its own.
    EXPECT_NE(e.origin.find("Thrower"), std::string::npos);
    EXPECT_NE(e.origin.find("thrower"), std::string::npos);
}

TEST_F(SceneTest, FindByNameAndPathSkipsDestroyedNodes) {
    Node* root = world.CreateNode("GameRoot");
    Node* pool = world.CreateNode("ObjectPool", root);
    Node* a = world.CreateNode("A", pool);
    Node* b = world.CreateNode("B", a);
    EXPECT_EQ(root->Find("ObjectPool"), pool);
    EXPECT_EQ(root->Find("ObjectPool/A/B"), b);
    // Each part of a path names a direct child, and B sits below A, so leaving A out finds
    // nothing. FindInDescendants does search at any depth.
    EXPECT_EQ(root->Find("ObjectPool/B"), nullptr);
    EXPECT_EQ(world.Find("GameRoot/ObjectPool/A"), a);
    EXPECT_EQ(root->FindInDescendants("B"), b);
    EXPECT_EQ(b->Path(), "GameRoot/ObjectPool/A/B");
    a->Destroy();
    EXPECT_EQ(root->Find("ObjectPool/A"), nullptr);
}

// The children go from a, b, c to c, a, b and then to c, b, a, which puts b in the middle.
TEST_F(SceneTest, SiblingOrderCanBeChanged) {
    Node* p = world.CreateNode("p");
    Node* a = world.CreateNode("a", p);
    Node* b = world.CreateNode("b", p);
    Node* c = world.CreateNode("c", p);
    c->SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), c);
    EXPECT_EQ(p->GetChild(1), a);
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(2), a);
    EXPECT_EQ(b->SiblingIndex(), 1);
    // An index past the end is clamped to the last place, here 2 of three children.
    b->SetSiblingIndex(99);
    EXPECT_EQ(b->SiblingIndex(), 2);
}

TEST_F(SceneTest, ReparentingKeepsOrResetsWorldPlacement) {
    Node* parent = world.CreateNode("parent");
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
    parent->SetLocalEulerAngles({0, 90, 0});
    Node* a = world.CreateNode("a");
    a->SetPosition({1, 2, 3});
    // Keeping the world placement means that the local values must change: the parent's scale of 2
    // has to be undone by a local scale of 0.5 for the world scale to stay 1.
    a->SetParent(parent, true);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a->Position(), glm::vec3(1, 2, 3), 1e-4f)));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a->LossyScale(), glm::vec3(1), 1e-4f)));

    Node* b = world.CreateNode("b");
    b->SetLocalPosition({1, 0, 0});
    // Without keeping the placement the local values stay as they are, and the world position
    // follows from the new parent.
    b->SetParent(parent, false);
    EXPECT_EQ(b->LocalPosition(), glm::vec3(1, 0, 0));
    // Turning 90 degrees about y maps +x to -z; doubled and moved by the parent's position.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(b->Position(), glm::vec3(10, 0, -2), 1e-4f)));

    b->SetParent(nullptr, true);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(b->Position(), glm::vec3(10, 0, -2), 1e-4f)));
    // A node cannot become a child of its own descendant.
    parent->SetParent(a);
    EXPECT_EQ(parent->Parent(), nullptr);
}

TEST_F(SceneTest, MovingAParentMovesCachedChildMatrices) {
    Node* p = world.CreateNode("p");
    Node* c = world.CreateNode("c", p);
    c->SetLocalPosition({0, 1, 0});
    // Read once before the parent moves, so that a matrix kept from this call would be out of date
    // if the move did not invalidate it.
    EXPECT_EQ(c->Position(), glm::vec3(0, 1, 0));
    p->SetPosition({5, 0, 0});
    EXPECT_EQ(c->Position(), glm::vec3(5, 1, 0));
}

TEST_F(SceneTest, ReparentingUnderInactiveParentDeactivatesComponents) {
    Node* hidden = world.CreateNode("RecyclePoolTrs");
    hidden->SetActive(false);
    Node* n = world.CreateNode("n");
    n->AddComponent<Recorder>("r");
    trace.clear();
    // The node's own flag stays on; it turns inactive only through its new parent, and its
    // component is told within this call.
    n->SetParent(hidden, false);
    EXPECT_FALSE(n->ActiveInHierarchy());
    EXPECT_TRUE(n->ActiveSelf());
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(SceneTest, InstanceIdsAreUniqueAndComponentsAreFoundAcrossTheWorld) {
    Node* a = world.CreateNode("a");
    Node* b = world.CreateNode("b", a);
    auto* s1 = b->AddComponent<Silent>();
    EXPECT_NE(a->InstanceId(), b->InstanceId());
    EXPECT_NE(b->InstanceId(), s1->InstanceId());
    EXPECT_EQ(Object::FindById(b->InstanceId()), b);
    EXPECT_EQ(world.FindFirstActive<Silent>(), s1);
    EXPECT_EQ(a->GetComponentInChildren<Silent>(), s1);
    // From here the searches pass over the component, except the one that is given true to include
    // inactive nodes.
    b->SetActive(false);
    EXPECT_EQ(world.FindFirstActive<Silent>(), nullptr);
    EXPECT_TRUE(a->GetComponentsInChildren<Silent>().empty());
    EXPECT_EQ(a->GetComponentsInChildren<Silent>(true).size(), 1u);
}

TEST_F(SceneTest, UnloadSceneKeepsMarkedRoots) {
    Node* kept = world.CreateNode("kept");
    Node* child = world.CreateNode("child", kept);
    child->SetKeptAcrossLoads(true);  // marks its root
    world.CreateNode("scene");
    world.UnloadScene();
    // Unloading destroys nodes, and destruction waits for the end of a frame, so the count is
    // right only after a step.
    world.Step();
    ASSERT_EQ(world.RootCount(), 1u);
    EXPECT_EQ(world.GetRoot(0), kept);
}

TEST_F(SceneTest, SimulatedClockAdvancesFrameRealAndWallTimeTogether) {
    world.Step();
    double wall0 = world.GetClock().WallClockMs();
    double real0 = world.GetClock().RealTime();
    world.RunFrames(60);
    // The one step before the measurements and the 60 after make 61.
    EXPECT_EQ(world.GetClock().FrameCount(), 61);
    EXPECT_NEAR(world.GetClock().DeltaTime(), 1.0 / 60.0, 1e-6);
    EXPECT_NEAR(world.GetClock().RealTime() - real0, 1.0, 1e-9);
    EXPECT_NEAR(world.GetClock().WallClockMs() - wall0, 1000.0, 1e-6);
    // Passes 5 s of wall time without running a frame: the 1000 ms from the 60 frames become 6000.
    world.GetClock().Suspend(5.0);
    EXPECT_NEAR(world.GetClock().WallClockMs() - wall0, 6000.0, 1e-6);
}

// No frame is run here. AddComponent has already called Awake, and that is enough to receive the
// notices, before Start has happened.
TEST_F(SceneTest, ApplicationNoticesReachAwokenComponents) {
    struct Listener : Component {
        std::vector<std::string> got;
        void OnApplicationFocus(bool f) override { got.push_back(f ? "focus" : "blur"); }
        void OnApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { got.push_back("quit"); }
    };
    auto* l = world.CreateNode("l")->AddComponent<Listener>();
    world.SendApplicationFocus(false);
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    EXPECT_EQ(l->got, (std::vector<std::string>{"blur", "pause", "resume", "quit"}));
}
