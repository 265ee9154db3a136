/*
 * Exercises looking up, decoding, caching and unloading assets in a folder on disk, through static
 * functions whose state is shared by the whole process. The fixture writes a small tree into a
 * temporary folder and points ResourcesFolder at it, and TearDown undoes that so one test can't
 * affect the next. A load goes from path check to file lookup to decoding by type, and a prefab
 * brings in the material it refers to. Failures are checked twice, by the null result and by the
 * errors that a scoped log capture counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/platform/paths.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/support/asset_test_support.h"
#include "engine/templates/node_template.h"
#include "support/temp_folder.h"

using namespace engine;
using namespace asset_test;

namespace {

struct ResourcesTest : ::testing::Test {
    // Components are registered first, since the prefab written below names MeshRenderer as text
    // and its type has to be known by the time the prefab is loaded. The files are complete before
    // SetFolder is called.
    void SetUp() override {
        RegisterEngineComponents();
        WriteFile(folder, "Prefab/common/APPReview.prefab",
                  R"({"name": "APPReview", "components": [{"type": "MeshRenderer",
                      "fields": {"materials": ["Mat/white"]}}]})");
        WriteFile(folder, "Mat/white.mat", R"({"shader": "unlit"})");
        WriteFile(folder, "Data/Localization/en/Game.txt", "key=value");
        // Shares its stem with Game.txt, so a lookup of "Data/Localization/en/Game" without
        // extension has to pass over this one.
        WriteFile(folder, "Data/Localization/en/Game.psd", "an editor file, not an asset");
        WriteFile(folder, "icons/star.png", MakePng(2, 2));
        WriteFile(folder, "broken.mat", "{");
        ResourcesFolder::SetFolder(folder);
    }
    // Runs even when a test stops at a failed ASSERT, so the process-wide folders and bundles are
    // put back in that case too. The temporary folder still exists here, because fixture members
    // are destroyed after TearDown.
    void TearDown() override {
        ResourcesFolder::SetFolder("");
        AssetBundle::UnloadAll(true);
        Paths::SetDataFolder("");
    }
    // Must be declared before folder, whose initializer reads it: members are initialized in order
    // of declaration.
    const testsupport::TempFolder scratch{"cubefill-assets-builtin"};
    const std::string folder = scratch.String();
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtension) {
    ScopedLogCapture log;
    auto* text = ResourcesFolder::Load<TextAsset>("Data/Localization/en/Game");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "key=value");
    EXPECT_EQ(text->Name(), "Data/Localization/en/Game.txt");
    // Asking with the extension gives the same pointer as asking without it, so both spellings
    // lead to one cache entry and LoadedCount below isn't raised by this call.
    EXPECT_EQ(ResourcesFolder::Load("Data/Localization/en/Game.txt"), text) << "the same file, decoded once";

    auto* sprite = ResourcesFolder::Load<Sprite>("icons/star");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Width(), 2);
    auto* prefab = ResourcesFolder::Load<NodeTemplate>("Prefab/common/APPReview");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->Name(), "Prefab/common/APPReview");
    EXPECT_EQ(log->Count(LogSeverity::Error), 0u);
    EXPECT_EQ(ResourcesFolder::LoadedCount(), 4u) << "text, sprite, template and the material it refers to";

    World world;
    Node* node = prefab->Instantiate(world);
    ASSERT_NE(node, nullptr);
    Material* white = node->GetComponent<MeshRenderer>()->GetSharedMaterial();
    ASSERT_NE(white, nullptr) << "references fall back to the resources folder";
    EXPECT_EQ(white->Shader(), "unlit");

    // A bundle holding the key takes precedence over the folder.
    AssetBundle::LoadFromMemory(MakeZip({{"Mat/white.mat", R"({"shader": "transparent"})"}}), "mats");
    // The template isn't loaded again, yet its new node gets the bundle's material. References are
    // therefore resolved at each Instantiate, not fixed when the prefab is decoded.
    Node* again = prefab->Instantiate(world);
    EXPECT_EQ(again->GetComponent<MeshRenderer>()->GetSharedMaterial()->Shader(), "transparent");
}

TEST_F(ResourcesTest, RefusesPathsOutsideTheFolder) {
    // The check is on how a path is spelled, not on where it leads: "Mat/../Mat/white" and
    // "Mat//white" would both reach an existing file and are still refused.
    for (const char* path : {"", "/etc/passwd", "../builtin/Mat/white", "Mat/../Mat/white", "Mat\\white",
                             "./Mat/white", "Mat//white"}) {
        SCOPED_TRACE(path);
        ScopedLogCapture log;
        EXPECT_FALSE(ResourcesFolder::Contains(path));
        EXPECT_EQ(ResourcesFolder::Load(path), nullptr);
        // One error for the two calls together, so a refused path isn't reported by both Contains
        // and Load.
        EXPECT_EQ(log->Count(LogSeverity::Error, "refused"), 1u);
    }
}

TEST_F(ResourcesTest, MissingCorruptAndMistypedResourcesAreNullWithOneError) {
    ScopedLogCapture log;
    EXPECT_EQ(ResourcesFolder::Load("nothing/here"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "no resource 'nothing/here'"), 1u);
    EXPECT_FALSE(ResourcesFolder::Contains("Data/Localization/en/Game.psd")) << "not an asset type";

    log->Clear();
    EXPECT_EQ(ResourcesFolder::Load("broken"), nullptr);
    // The second load of a corrupt file is null again but adds no error, which keeps code that
    // asks every frame from flooding the log.
    EXPECT_EQ(ResourcesFolder::Load("broken"), nullptr);
    ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_NE(log->Entries()[0].message.find("'broken.mat' is corrupt: bad JSON"), std::string::npos);

    log->Clear();
    // The file decodes well as a Sprite. It is the type asked for that doesn't match, and the
    // result is null rather than a wrongly cast pointer.
    EXPECT_EQ(ResourcesFolder::Load<Material>("icons/star"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "is a Sprite, not a Material"), 1u);
}

TEST_F(ResourcesTest, UnloadAllDestroysWhatWasLoaded) {
    // A Ref turns false once its asset is destroyed, which makes the destruction visible below. A
    // raw pointer would dangle there and could not be tested.
    Ref<Asset> text = ResourcesFolder::Load("Data/Localization/en/Game");
    ASSERT_TRUE(text);
    ResourcesFolder::UnloadAll();
    EXPECT_FALSE(text);
    EXPECT_EQ(ResourcesFolder::LoadedCount(), 0u);
    EXPECT_NE(ResourcesFolder::Load("Data/Localization/en/Game"), nullptr) << "and loads again on demand";
}

TEST_F(ResourcesTest, DefaultFolderIsBuiltinInTheDataFolder) {
    // Hides the fixture's member of the same name. This folder is deleted when the test body ends,
    // before TearDown, so the data folder is reset on the last line while it still exists.
    const testsupport::TempFolder scratch("cubefill-assets-data");
    const std::string data = scratch.String();
    WriteFile(data, "builtin/hello.txt", "hi");
    // Drops the folder SetUp chose, so that Folder() is worked out from the data folder set next.
    ResourcesFolder::SetFolder("");
    Paths::SetDataFolder(data);
    EXPECT_EQ(ResourcesFolder::Folder(), data + "/builtin");
    auto* hello = ResourcesFolder::Load<TextAsset>("hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->Text(), "hi");
    Paths::SetDataFolder("");
}

}  // namespace
