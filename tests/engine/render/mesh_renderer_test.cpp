/*
 * Checks how a renderer's material slots share assets, copy them on demand and come through a node
 * template. The fixture loads two materials from an in-memory zip and puts a renderer on a new
 * node. SetSharedMaterial points a slot at an asset, and GetMaterial then swaps a private copy
 * into that slot, which later reads and the template capture must account for. Assets live only as
 * long as their bundle, so slots have to read null once it is unloaded.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/engine_components.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/support/asset_test_support.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/node_template.h"

using namespace engine;

namespace {

struct MeshRendererTest : ::testing::Test {
    void SetUp() override {
        // The template tests find components by type name, so the types must be registered first.
        // This runs before every test and must bear being repeated.
        RegisterEngineComponents();
        bundle = AssetBundle::LoadFromMemory(
            asset_test::MakeZip({{"Mat/red.mat", R"({"color": [1, 0, 0, 1]})"},
                                 {"Mat/blue.mat", R"({"color": [0, 0, 1, 1], "shader": "unlit"})"}}),
            "materials");
        // Assets are named by path without the extension, and InstanceOf and the captured JSON use
        // the same form.
        red = bundle->LoadAsset<Material>("Mat/red");
        blue = bundle->LoadAsset<Material>("Mat/blue");
        // A fatal failure in SetUp skips the test body, so no test dereferences a null material.
        ASSERT_TRUE(red && blue);
        renderer = world.CreateNode("cube")->AddComponent<MeshRenderer>();
    }
    // Uses the static call because a test may already have unloaded `bundle` and nulled it. The
    // world is a member, so it is still alive while the assets go.
    void TearDown() override { AssetBundle::UnloadAll(true); }

    World world;
    AssetBundle* bundle = nullptr;
    Material* red = nullptr;
    Material* blue = nullptr;
    MeshRenderer* renderer = nullptr;
};

TEST_F(MeshRendererTest, OwnMaterialIsACopyMadeOnFirstUse) {
    renderer->SetSharedMaterial(0, red);
    EXPECT_FALSE(renderer->HasOwnMaterial(0));
    Material* own = renderer->GetMaterial(0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, red);
    EXPECT_EQ(own->Color(), red->Color());
    EXPECT_EQ(own->InstanceOf(), "Mat/red");
    EXPECT_NE(own->InstanceId(), red->InstanceId());
    EXPECT_EQ(renderer->GetMaterial(0), own) << "made once";
    EXPECT_EQ(renderer->GetSharedMaterial(0), own) << "the part draws with the copy from now on";

    own->SetColor({0, 1, 0, 1});
    EXPECT_EQ(red->Color(), glm::vec4(1, 0, 0, 1)) << "the asset is left alone";

    // A Ref turns null when its object is freed, while `own` would dangle, so the release is
    // checked through the Ref.
    Ref<Material> ownRef = own;
    renderer->SetSharedMaterial(0, blue);
    EXPECT_EQ(renderer->GetSharedMaterial(0), blue);
    EXPECT_FALSE(renderer->HasOwnMaterial(0));
    EXPECT_FALSE(ownRef) << "the dropped copy is freed";
}

TEST_F(MeshRendererTest, SlotsGrowAndEmptySlotsGetADefaultCopy) {
    // Filling slot 2 of an empty renderer creates slots 0 and 1 as null; index 7 is past the end
    // and also reads null.
    renderer->SetSharedMaterial(2, blue);
    EXPECT_EQ(renderer->MaterialCount(), 3u);
    EXPECT_EQ(renderer->GetSharedMaterial(0), nullptr);
    EXPECT_EQ(renderer->GetSharedMaterial(7), nullptr);
    Material* fallback = renderer->GetMaterial(1);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Shader(), "standard");
    EXPECT_EQ(fallback->Color(), glm::vec4(1));
    EXPECT_EQ(renderer->GetSharedMaterial(2), blue);
}

TEST_F(MeshRendererTest, UnloadedMaterialReadsNull) {
    renderer->SetSharedMaterial(0, red);
    bundle->Unload(true);
    bundle = nullptr;
    EXPECT_EQ(renderer->GetSharedMaterial(0), nullptr);
}

TEST_F(MeshRendererTest, FieldsRoundTripThroughATemplate) {
    renderer->SetMesh("cylinder");
    renderer->SetSharedMaterial(0, red);
    renderer->SetSharedMaterial(1, blue);
    renderer->GetMaterial(1)->SetColor({0, 1, 0, 1});  // a copy is written as the asset it came from
    renderer->receiveShadows = false;
    auto* box = renderer->GetNode()->AddComponent<BoxCollider>();
    box->center = {0, 0.5f, 0};
    box->size = {1, 2, 3};
    box->isTrigger = true;

    nlohmann::json captured = NodeTemplate::Capture(renderer->GetNode());
    // The renderer was added before the collider, so it is component 0.
    const nlohmann::json& fields = captured["components"][0]["fields"];
    EXPECT_EQ(fields["materials"], nlohmann::json::array({"Mat/red", "Mat/blue"}));

    std::string error;
    auto prefab = NodeTemplate::FromJson("cube", captured, &error);
    ASSERT_NE(prefab, nullptr) << error;
    Node* copy = prefab->Instantiate(world);
    ASSERT_NE(copy, nullptr);
    auto* r = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->Mesh(), "cylinder");
    // Pointer equality shows that the names resolve to the assets already loaded. Slot 1 gets blue
    // itself, so the green set on the copy is not carried over.
    EXPECT_EQ(r->GetSharedMaterial(0), red);
    EXPECT_EQ(r->GetSharedMaterial(1), blue);
    EXPECT_TRUE(r->castShadows);
    EXPECT_FALSE(r->receiveShadows);
    auto* b = copy->GetComponent<BoxCollider>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->center, glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(b->size, glm::vec3(1, 2, 3));
    EXPECT_TRUE(b->isTrigger);
}

TEST_F(MeshRendererTest, BadFieldsFailTheTemplate) {
    for (const char* fields : {R"({"materials": "Mat/red"})", R"({"materials": [3]})", R"({"meshh": "cube"})",
                               R"({"castShadows": 1})"}) {
        SCOPED_TRACE(fields);
        std::string error;
        auto prefab = NodeTemplate::FromJson(
            "t",
            nlohmann::json::parse(
                std::string(R"({"name": "t", "components": [{"type": "MeshRenderer", "fields": )") + fields +
                "}]}"),
            &error);
        // Parsing accepts any well-formed template; bad field types and unknown keys surface only
        // in Validate, whose message must name the component.
        ASSERT_NE(prefab, nullptr) << error;
        EXPECT_FALSE(prefab->Validate(&error));
        EXPECT_NE(error.find("MeshRenderer"), std::string::npos) << error;
    }
}

}  // namespace
