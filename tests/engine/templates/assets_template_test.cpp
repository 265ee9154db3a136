/*
 * Turns JSON templates into live node trees and back again. Text is decoded by
 * NodeTemplate::FromJson, Instantiate builds a copy in the fixture's world, and the Linker
 * components inside report through g_awakes what was bound when they woke. Templates that must
 * fail are checked for their message and, where they get as far as building nodes, for leaving
 * nothing behind. The closing tests capture a tree as JSON, rebuild it, and resolve node paths by
 * name and by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/support/asset_test_support.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/node_template.h"

using namespace engine;
using nlohmann::json;

namespace {

// The registry creates the Linkers, so a test cannot hand them its list; they reach it through
// this pointer. It is set only between SetUp and TearDown, and a Linker waking while it is null
// records nothing.
std::vector<std::string>* g_awakes = nullptr;

// Refers to a node, a component and an asset; records in Awake what it saw.
struct Linker : Component, SerializableComponent {
    Ref<Node> target;
    Ref<Linker> peer;
    Ref<Material> material;
    int count = 0;
    int awakes = 0;
    // Taken inside Awake, because looking at target afterwards could not tell whether it was bound
    // before or after the wake.
    bool boundAtAwake = false;

    void Awake() override {
        ++awakes;
        boundAtAwake = static_cast<bool>(target);
        // Records "Panel->btn_Retry" for a bound target and just the node's name for an empty one,
        // so one comparison of the list checks order and binding together.
        if (g_awakes)
            g_awakes->push_back(GetNode()->Name() + (target ? "->" + target->Name() : std::string()));
    }
    // Paths and asset names go through the binder, which knows the copy being built. Keys may be
    // absent: Body in kPanel gives only a target.
    void ReadFields(const json& fields, TemplateBinder& binder) override {
        target = binder.NodeField(fields, "target");
        peer = binder.ComponentField<Linker>(fields, "peer");
        material = binder.AssetField<Material>(fields, "material");
        count = json_fields::IntOr(fields, "count", 0);
    }
    // The mirror of ReadFields. Both must use the same keys, or a captured tree would lose the
    // field when it is rebuilt.
    void WriteFields(json& fields) const override {
        fields["target"] = NodeRef(target.Get());
        fields["peer"] = ComponentRef(peer.Get());
        fields["material"] = AssetRef(material.Get());
        fields["count"] = count;
    }
};

// Neither registered nor serializable, so a capture has to leave it out and warn.
struct Unlisted : Component {};

struct TemplateTest : ::testing::Test {
    void SetUp() override {
        RegisterEngineComponents();
        // SetUp runs for each test, so within one process the same registrations are repeated.
        ComponentRegistry::Register<Linker>("Linker");
        g_awakes = &awakes;
    }
    void TearDown() override {
        // Cleared while awakes still exists; the list dies with the fixture and the pointer would
        // dangle.
        g_awakes = nullptr;
        // The tests keep bundles as raw pointers and release none themselves, so they are unloaded
        // here.
        AssetBundle::UnloadAll(true);
    }
    // Text that is not JSON throws from json::parse. JSON that is refused as a template fails the
    // expectation with the decoder's reason and returns null.
    std::unique_ptr<NodeTemplate> Parse(const std::string& text) {
        std::string error;
        auto t = NodeTemplate::FromJson("test", json::parse(text), &error);
        EXPECT_NE(t, nullptr) << error;
        return t;
    }

    World world;
    std::vector<std::string> awakes;
};

// References run both ways: the root points down to a grandchild and to a component on its child,
// and Body points back up to the root. No single order of creating nodes could satisfy them all,
// so binding has to wait until the whole tree exists.
const char* kPanel = R"({
  "name": "Panel",
  "components": [{"type": "Linker", "fields": {"target": "Body/btn_Retry", "peer": "Body", "count": 7}}],
  "children": [
    {"name": "Body", "components": [{"type": "Linker", "fields": {"target": ""}}],
     "children": [{"name": "btn_Retry", "localPosition": [1, 2, 3]}]}
  ]})";

// Both wakes must see their targets, including the root's, whose target lies two levels below it.
TEST_F(TemplateTest, ReferencesAreBoundBeforeAnyAwake) {
    auto panel = Parse(kPanel);
    Node* parent = world.CreateNode("Canvas");
    Node* root = panel->Instantiate(world, parent);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Parent(), parent);
    auto* rootLinker = root->GetComponent<Linker>();
    auto* bodyLinker = root->Find("Body")->GetComponent<Linker>();
    EXPECT_TRUE(rootLinker->boundAtAwake);
    EXPECT_TRUE(bodyLinker->boundAtAwake);
    EXPECT_EQ(rootLinker->target.Get(), root->Find("Body/btn_Retry"));
    EXPECT_EQ(rootLinker->peer.Get(), bodyLinker);
    EXPECT_EQ(bodyLinker->target.Get(), root) << "\"\" is the template root";
    EXPECT_EQ(rootLinker->count, 7);
    // Each woke once, parents first.
    EXPECT_EQ(awakes, (std::vector<std::string>{"Panel->btn_Retry", "Body->Panel"}));
}

// Also separates the two off switches: an inactive node keeps its components from waking, while a
// disabled component on an active node wakes all the same.
TEST_F(TemplateTest, NodesTakeTheirTransformsFlagsAndTags) {
    auto t = Parse(R"({
      "name": "Root", "tag": "Board", "localPosition": [1, 2, 3], "localEulerAngles": [0, 90, 0],
      "localScale": [2, 2, 2],
      "children": [
        {"name": "Hidden", "active": false, "components": [{"type": "Linker"}]},
        {"name": "Quat", "localRotation": [0, 0, 0.7071068, 0.7071068],
         "components": [{"type": "Linker", "enabled": false}]}
      ]})");
    Node* root = t->Instantiate(world);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Tag(), "Board");
    EXPECT_EQ(root->LocalPosition(), glm::vec3(1, 2, 3));
    // The angles pass through a quaternion and back, so they are compared with a tolerance, unlike
    // position and scale, which are copied as they stand.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(root->LocalEulerAngles(), glm::vec3(0, 90, 0), 1e-3f)));
    EXPECT_EQ(root->LocalScale(), glm::vec3(2));
    Node* hidden = root->Find("Hidden");
    EXPECT_FALSE(hidden->ActiveSelf());
    EXPECT_EQ(hidden->GetComponent<Linker>()->awakes, 0) << "an inactive node's components sleep";
    Node* quat = root->Find("Quat");
    // The quaternion is read as x, y, z, w. With z = w = 0.7071, the sine and cosine of 45
    // degrees, it turns by twice that, 90 degrees about z.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(quat->LocalEulerAngles(), glm::vec3(0, 0, 90), 1e-3f)));
    EXPECT_FALSE(quat->GetComponent<Linker>()->Enabled());
    EXPECT_EQ(quat->GetComponent<Linker>()->awakes, 1) << "a disabled component still wakes";
}

TEST_F(TemplateTest, AnInactiveTemplateOrParentDefersAwake) {
    Node* parent = world.CreateNode("Pool");
    // The template's own nodes are active here; only the parent holds them asleep. Activating it
    // later wakes both Linkers of kPanel.
    parent->SetActive(false);
    auto panel = Parse(kPanel);
    Node* root = panel->Instantiate(world, parent);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(awakes.empty());
    parent->SetActive(true);
    EXPECT_EQ(awakes.size(), 2u);

    auto off = Parse(R"({"name": "Off", "active": false, "components": [{"type": "Linker"}]})");
    Node* offRoot = off->Instantiate(world);
    ASSERT_NE(offRoot, nullptr);
    EXPECT_FALSE(offRoot->ActiveSelf());
    EXPECT_EQ(offRoot->GetComponent<Linker>()->awakes, 0);
}

TEST_F(TemplateTest, KeepsTheLocalTransformUnderItsParent) {
    Node* parent = world.CreateNode("Board");
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale(glm::vec3(2));
    Node* root = Parse(R"({"name": "cube", "localPosition": [1, 2, 3]})")->Instantiate(world, parent);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->LocalPosition(), glm::vec3(1, 2, 3));
    // The template's position is local, so the parent's scale and offset apply on top: 10 + 2 * 1
    // = 12, 2 * 2 = 4, 2 * 3 = 6.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(root->Position(), glm::vec3(12, 4, 6), 1e-4f)));
}

TEST_F(TemplateTest, CopiesAreIndependent) {
    auto panel = Parse(kPanel);
    Node* a = panel->Instantiate(world);
    Node* b = panel->Instantiate(world);
    ASSERT_TRUE(a && b);
    // Changes a position, a name, a field and the child list of the first copy only. The second
    // copy, made earlier, and a third made afterwards must show none of it.
    a->Find("Body/btn_Retry")->SetLocalPosition({9, 9, 9});
    a->Find("Body")->SetName("Renamed");
    a->GetComponent<Linker>()->count = 99;
    world.CreateNode("extra", a);

    EXPECT_EQ(b->Find("Body/btn_Retry")->LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(b->GetComponent<Linker>()->count, 7);
    EXPECT_EQ(b->ChildCount(), 1u);
    EXPECT_EQ(b->GetComponent<Linker>()->target.Get(), b->Find("Body/btn_Retry"))
        << "bound inside its own copy";
    Node* c = panel->Instantiate(world);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Find("Body/btn_Retry")->LocalPosition(), glm::vec3(1, 2, 3)) << "the template is untouched";
}

// Everything a failed instantiation created is gone after the frame.
struct Census {
    // Remembers the counts at the moment it is built. The object count is not tied to one world,
    // so objects made between construction and the check count as well, wherever they live.
    explicit Census(World& w) : world(w), roots(w.RootCount()), objects(Object::LiveCount()) {}
    void ExpectUnchanged() {
        // Destroyed objects go at the end of the frame, so counting before a step would still
        // include them.
        world.Step();
        EXPECT_EQ(world.RootCount(), roots);
        EXPECT_EQ(Object::LiveCount(), objects);
    }
    World& world;
    size_t roots, objects;
};

TEST_F(TemplateTest, FailedInstantiationDestroysThePartialCopyAndLogsOnce) {
    struct Case {
        const char* what;
        const char* json;
        const char* reason;
    };
    // All of these decode without complaint; they fail only when the fields are bound, after nodes
    // have been created.
    const Case cases[] = {
        {"missing node", R"({"name": "r", "children": [{"name": "a"}],
            "components": [{"type": "Linker", "fields": {"target": "a/nope"}}]})",
         "no node at path 'a/nope'"},
        {"missing component", R"({"name": "r", "children": [{"name": "a"}],
            "components": [{"type": "Linker", "fields": {"peer": "a"}}]})",
         "no such component on node 'a'"},
        {"missing asset",
         R"({"name": "r", "components": [{"type": "Linker", "fields": {"material": "none"}}]})",
         "no asset 'none'"},
        {"malformed field", R"({"name": "r", "components": [{"type": "Linker", "fields": {"count": "x"}}]})",
         "bad fields"},
        {"wrong reference type",
         R"({"name": "r", "components": [{"type": "Linker", "fields": {"target": 3}}]})", "must be a path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Parse(c.json);
        ASSERT_NE(t, nullptr);
        // Taken after Parse, so whatever decoding created belongs to the baseline and only the
        // instantiation is measured.
        Census census(world);
        ScopedLogCapture log;
        EXPECT_EQ(t->Instantiate(world), nullptr);
        // An assertion, because the next line reads the first entry and needs one to exist.
        ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
        EXPECT_NE(log->Entries()[0].message.find(c.reason), std::string::npos) << log->Entries()[0].message;
        census.ExpectUnchanged();
        // The failing Linker was already attached, but binding comes before any Awake, so a
        // partial copy never runs component code.
        EXPECT_TRUE(awakes.empty());
    }
}

TEST_F(TemplateTest, UnknownComponentTypeFailsCleanly) {
    std::string error;
    EXPECT_EQ(NodeTemplate::FromJson("t", json::parse(R"({"name": "r", "components": [{"type": "Nope"}]})"),
                                     &error),
              nullptr);
    EXPECT_NE(error.find("unknown component type 'Nope'"), std::string::npos) << error;

    // A type that disappears from the registry after parsing fails at instantiation.
    ComponentRegistry::Register<Linker>("Transient");
    // The type sits on a child, so the root already exists when creation fails and the census
    // shows that it was removed too.
    auto t = Parse(R"({"name": "r", "children": [{"name": "a", "components": [{"type": "Transient"}]}]})");
    // Also takes the extra name out of the registry again for the tests that follow.
    ASSERT_TRUE(ComponentRegistry::Unregister("Transient"));
    Census census(world);
    ScopedLogCapture log;
    EXPECT_EQ(t->Instantiate(world), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "unknown component type 'Transient'"), 1u);
    census.ExpectUnchanged();
}

// Two unusable parents, one living in another world and one already destroyed, must each give null
// and one error line.
TEST_F(TemplateTest, AParentElsewhereIsRefused) {
    World other;
    Node* foreign = other.CreateNode("foreign");
    auto t = Parse(kPanel);
    ScopedLogCapture log;
    EXPECT_EQ(t->Instantiate(world, foreign), nullptr);
    Node* dead = world.CreateNode("dead");
    // No frame is stepped after this, so the refusal has to come from the node's destroyed state
    // while the pointer is still usable.
    dead->Destroy();
    EXPECT_EQ(t->Instantiate(world, dead), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error), 2u);
    EXPECT_EQ(foreign->ChildCount(), 0u);
}

TEST_F(TemplateTest, MalformedTemplatesAreRejected) {
    std::string deep = R"({"name": "n"})";
    // Wraps the node 70 times, giving 71 levels, which is past the nesting limit the decoder
    // accepts.
    for (int i = 0; i < 70; ++i) deep = R"({"name": "n", "children": [)" + deep + "]}";
    struct Case {
        std::string json;
        const char* reason;
    };
    // An unknown key is an error rather than ignored, so the misspelled 'localPositon' is
    // deliberate: a typo must not silently leave a node at its default place.
    const Case cases[] = {
        {deep, "deeper"},
        {R"({"children": []})", "needs a \"name\""},
        {R"({"name": "a", "localPositon": [0, 0, 0]})", "unknown key 'localPositon'"},
        {R"({"name": "a", "localScale": [1, 1]})", "'localScale' must be"},
        {R"({"name": "a", "localEulerAngles": [0, 0, 0], "localRotation": [0, 0, 0, 1]})", "not both"},
        {R"({"name": "a", "localRotation": [0, 0, 0, 0]})", "non-zero quaternion"},
        {R"({"name": "a", "components": {"type": "Linker"}})", "must be a list"},
        {R"({"name": "a", "components": [{"type": "Linker", "fields": []}]})",
         "\"fields\" must be an object"},
        {R"([1, 2, 3])", "must be a JSON object"},
    };
    for (const Case& c : cases) {
        // The nested case runs to well over a thousand characters, so the trace shows only its
        // start.
        SCOPED_TRACE(c.json.substr(0, 80));
        std::string error;
        EXPECT_EQ(NodeTemplate::FromJson("t", json::parse(c.json), &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(TemplateTest, ValidationAtLoadWakesNothingAndLeavesTheWorldAlone) {
    // Both prefabs are well-formed JSON with known types. Only "bad" has a target that leads
    // nowhere, which shows that references are tried out at load and not first at instantiation.
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        asset_test::MakeZip(
            {{"good.prefab", kPanel}, {"bad.prefab", R"({"name": "r", "components": [{"type": "Linker",
                                               "fields": {"target": "Missing/Node"}}]})"}}),
        "validate");
    ASSERT_NE(bundle, nullptr);
    const size_t roots = world.RootCount();
    ScopedLogCapture log;
    EXPECT_NE(bundle->LoadAsset<NodeTemplate>("good"), nullptr);
    EXPECT_EQ(bundle->LoadAsset<NodeTemplate>("bad"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "Missing/Node"));
    EXPECT_TRUE(awakes.empty()) << "the trial copy never woke";
    EXPECT_EQ(world.RootCount(), roots);
    // A load that left another world current would send later users of World::Current() to the
    // wrong one.
    EXPECT_EQ(World::Current(), &world);
}

// A node field bound to the template's own root is legal, and noted when the template is decoded, so an
// install check can name a damaged template whose node fields were all pointed at its root. A
// component field on the root (a model's own renderer) is not noted.
TEST_F(TemplateTest, NodeFieldsBoundToTheRootAreNotedWhenDecoded) {
    // One prefab per rule: kPanel has a node field "" on Body, "model" has "" only in a component
    // field, and "slash" reaches the root through "/".
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        asset_test::MakeZip({{"panel.prefab", kPanel},
                             {"model.prefab", R"({"name": "m", "components": [{"type": "Linker",
                                 "fields": {"target": "Child", "peer": ""}}], "children": [{"name": "Child"}]})"},
                             {"slash.prefab", R"({"name": "s", "components": [{"type": "Linker",
                                 "fields": {"target": "/"}}]})"}}),
        "roots");
    ASSERT_NE(bundle, nullptr);
    const NodeTemplate* panel = bundle->LoadAsset<NodeTemplate>("panel");
    const NodeTemplate* model = bundle->LoadAsset<NodeTemplate>("model");
    const NodeTemplate* slash = bundle->LoadAsset<NodeTemplate>("slash");
    ASSERT_TRUE(panel && model && slash);
    // The root's own Linker is not listed, since its target is btn_Retry; only Body's is, with the
    // node's path, the field and the text as written.
    EXPECT_EQ(panel->RootReferences(),
              std::vector<std::string>{"Linker on 'Panel/Body': field 'target' refers to the template's root "
                                       "through ''"});
    // gtest evaluates the streamed part only when the check fails, so front() is called only on a
    // list that has an entry.
    EXPECT_TRUE(model->RootReferences().empty()) << model->RootReferences().front();
    EXPECT_EQ(slash->RootReferences().size(), 1u);
}

// Compares two JSON trees, letting numbers differ by less than 0.00001 and requiring everything
// else to be equal.
bool NearlyEqual(const json& a, const json& b) {
    // Numbers come before the type check, because an integer 1 and a float 1.0 have different JSON
    // types and must still match.
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-5;
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!NearlyEqual(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // The sizes are already equal, so finding every key of a in b proves that the key sets
        // agree. contains() must come first: indexing a const object with an absent key is not
        // allowed.
        for (const auto& [key, value] : a.items())
            if (!b.contains(key) || !NearlyEqual(value, b[key])) return false;
        return true;
    }
    return a == b;
}

// Builds a tree with the hard cases for references: siblings of one name, a target outside the
// tree, a shared asset and a component that cannot be written.
TEST_F(TemplateTest, CaptureThenInstantiateRebuildsTheTree) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        asset_test::MakeZip({{"Mat/red.mat", R"({"color": [1, 0, 0, 1]})"}}), "mats");
    auto* red = bundle->LoadAsset<Material>("Mat/red");
    ASSERT_NE(red, nullptr);

    Node* root = world.CreateNode("Root");
    Node* first = world.CreateNode("Item", root);
    Node* second = world.CreateNode("Item", root);  // same name: reached by index
    Node* deep = world.CreateNode("Deep", second);
    Node* outside = world.CreateNode("Outside");
    first->SetLocalPosition({1, 0, 0});
    second->SetLocalEulerAngles({0, 45, 0});
    second->SetLocalScale({1, 2, 3});
    deep->SetActive(false);
    deep->SetTag("Marker");
    auto* renderer = first->AddComponent<MeshRenderer>();
    renderer->SetMesh("rounded_cube");
    renderer->SetSharedMaterial(0, red);
    renderer->castShadows = false;
    auto* deepLinker = deep->AddComponent<Linker>();
    deepLinker->target = outside;  // outside the tree: written as null
    auto* rootLinker = root->AddComponent<Linker>();
    rootLinker->target = second;
    // Points from the root to a component two levels down, so the captured path has to cross the
    // second of the equally named siblings.
    rootLinker->peer = deepLinker;
    rootLinker->material = red;
    rootLinker->count = 3;
    rootLinker->SetEnabled(false);
    root->AddComponent<Unlisted>();

    ScopedLogCapture log;
    json captured = NodeTemplate::Capture(root);
    EXPECT_EQ(log->Count(LogSeverity::Warning), 2u) << "the unlisted component and the outside reference";
    // The Linker was the first component added to the root, hence index 0. Its target is the
    // second "Item": the name would lead to the first one, so the path uses the child index.
    // "Deep" is unique under its parent and keeps its name.
    EXPECT_EQ(captured["components"][0]["fields"]["target"], "#1");
    EXPECT_EQ(captured["components"][0]["fields"]["peer"], "#1/Deep");

    std::string error;
    auto copyTemplate = NodeTemplate::FromJson("captured", captured, &error);
    ASSERT_NE(copyTemplate, nullptr) << error;
    Node* copy = copyTemplate->Instantiate(world);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->ChildCount(), 2u);
    Node* copyFirst = copy->GetChild(0);
    Node* copySecond = copy->GetChild(1);
    Node* copyDeep = copySecond->Find("Deep");
    ASSERT_NE(copyDeep, nullptr);
    EXPECT_EQ(copyFirst->LocalPosition(), glm::vec3(1, 0, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(copySecond->LocalEulerAngles(), glm::vec3(0, 45, 0), 1e-3f)));
    EXPECT_EQ(copySecond->LocalScale(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(copyDeep->ActiveSelf());
    EXPECT_EQ(copyDeep->Tag(), "Marker");

    auto* copyRenderer = copyFirst->GetComponent<MeshRenderer>();
    ASSERT_NE(copyRenderer, nullptr);
    EXPECT_EQ(copyRenderer->Mesh(), "rounded_cube");
    // The same pointer, not an equal material: the template names the asset and the copy shares
    // the loaded one.
    EXPECT_EQ(copyRenderer->GetSharedMaterial(0), red);
    EXPECT_FALSE(copyRenderer->castShadows);

    auto* copyLinker = copy->GetComponent<Linker>();
    ASSERT_NE(copyLinker, nullptr);
    EXPECT_FALSE(copyLinker->Enabled());
    EXPECT_EQ(copyLinker->target.Get(), copySecond);
    EXPECT_EQ(copyLinker->peer.Get(), copyDeep->GetComponent<Linker>());
    EXPECT_EQ(copyLinker->material.Get(), red);
    EXPECT_EQ(copyLinker->count, 3);
    // The null written for the outside target is read back as an empty reference and does not make
    // the instantiation fail.
    EXPECT_EQ(copyDeep->GetComponent<Linker>()->target.Get(), nullptr);
    EXPECT_EQ(copy->GetComponent<Unlisted>(), nullptr);

    // Capturing the copy gives the same template again (up to float rounding in the rotations).
    EXPECT_TRUE(NearlyEqual(NodeTemplate::Capture(copy), captured));
}

TEST_F(TemplateTest, PathsResolveByNameOrIndex) {
    Node* root = world.CreateNode("r");
    Node* a = world.CreateNode("a", root);
    Node* a2 = world.CreateNode("a", root);
    Node* b = world.CreateNode("b", a2);
    struct Case {
        const char* path;
        Node* expected;
    };
    // A name takes the first match and does not go back: "a/b" enters the first "a", which has no
    // children, and fails although the second one has a "b". An index outside the child list, such
    // as "#2" or "#-1", gives null.
    const Case cases[] = {{"", root},   {"a", a},         {"#0", a},       {"#1", a2},     {"#1/b", b},
                          {"#1/#0", b}, {"a/b", nullptr}, {"#2", nullptr}, {"c", nullptr}, {"#-1", nullptr}};
    for (const Case& c : cases) EXPECT_EQ(TemplateBinder::Resolve(root, c.path), c.expected) << c.path;
    // Without a frame step, "#0" already moves on to the second child, so indexes count only the
    // nodes that are not destroyed.
    a->Destroy();
    EXPECT_EQ(TemplateBinder::Resolve(root, "a"), a2) << "destroyed nodes are skipped";
    EXPECT_EQ(TemplateBinder::Resolve(root, "#0"), a2);
}

}  // namespace
