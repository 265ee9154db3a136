#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "resources/asset_bundle_config.h"
#include "resources/resource_item.h"
#include "support/temp_folder.h"

using namespace cubefill;

// The component the loader routine runs on, as GameRoot in the game.
class LoaderHost : public engine::Component {};

// A data folder of freshly written zip bundles with a catalogue, a headless world on simulated time and
// the four resource singletons reset around each test.
class ResourceFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Declares an asset: the entry `entry` (default: the key itself) of bundle `bundle`, listed in the
    // catalogue under `key` with the bundle's dependencies.
    void AddAsset(const std::string& key, const std::string& bundle, const std::string& content,
                  const std::string& entry = {});
    // A text asset named by its key (which carries its extension, e.g. "Data/a.txt").
    void AddText(const std::string& key, const std::string& bundle, const std::string& text) {
        AddAsset(key, bundle, text);
    }
    // A template whose key has no extension: entry key + ".prefab".
    void AddTemplate(const std::string& key, const std::string& bundle, const std::string& json) {
        AddAsset(key, bundle, json, key + ".prefab");
    }
    void SetDependencies(const std::string& bundle, std::vector<std::string> deps) {
        deps_[bundle] = std::move(deps);
    }
    // A catalogue row without a bundle entry behind it.
    void AddRow(ABBase row) { extraRows_.push_back(std::move(row)); }

    // Writes every bundle and the catalogue (unless skipped) into the data folder.
    void WriteData(bool withCatalogue = true);
    // WriteData, then the framework start-up: catalogue, object pools, resource cache with its loader.
    void StartFramework();

    static void WriteZip(const std::string& path, const std::map<std::string, std::string>& entries);
    std::string DataPath(const std::string& name) const { return dataDir_ + "/" + name; }

    // Frames of 1/60 s (or the step given to UseSimulatedTime).
    void Frames(int n) { world.RunFrames(n); }
    int64_t Frame() { return world.GetClock().FrameCount(); }

    engine::World world;
    engine::ScopedLogCapture log;
    LoaderHost* host = nullptr;
    engine::Node* recyclePool = nullptr;
    engine::Node* sceneNode = nullptr;
    // The data folder of the test's own, removed with it.
    testsupport::TempFolder scratch_{"cubefill-res"};
    std::string dataDir_;

  private:
    std::map<std::string, std::map<std::string, std::string>> bundles_;
    std::map<std::string, std::vector<std::string>> deps_;
    std::vector<ABBase> rows_;
    std::vector<ABBase> extraRows_;
};

// Resets ObjectManager, ResourceManager, AssetBundleManager and ConfigManager, in that order.
void ResetResourceSingletons();
