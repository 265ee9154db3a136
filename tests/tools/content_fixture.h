#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "content_compiler.h"
#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "support/temp_folder.h"

// The component the resource loader runs on, as the root component does in the game.
class ContentLoaderHost : public engine::Component {};

// A small content folder in a temporary directory, written fresh for every test: a manifest of six
// bundles (textures <- materials <- prefabs, data, ui, audio), a palette, a two-level catalogue with
// its maps, a template, materials (one textured), a sprite, a sound, a text and a built-in file.
// Its helpers are public so tables of cases can use them.
class ContentFixture : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // Files relative to the content folder.
    void Write(const std::string& relative, const std::string& bytes);
    void Remove(const std::string& relative);
    // Edits the manifest in place.
    void EditManifest(const std::function<void(nlohmann::json&)>& edit);
    nlohmann::json& Bundle(nlohmann::json& manifest, const std::string& name);

    // Runs the compiler into `out` (default: outDir); the exit code, with its output in out_/err_.
    int Compile(const std::filesystem::path& out = {});

    // The framework start-up of the game against `dataDir`: the pool nodes, the bundle catalogue, the
    // object pools and the resource cache.
    bool StartFramework(const std::filesystem::path& dataDir);

    // The fixture's folder of its own (content/ and data/ below it), removed with it.
    testsupport::TempFolder scratch_{"cubefill-content"};
    std::filesystem::path root;
    std::filesystem::path contentDir;
    std::filesystem::path outDir;
    std::string out_;
    std::string err_;

    engine::World world;
    engine::ScopedLogCapture log;
    engine::Node* recyclePool = nullptr;
    engine::Node* sceneNode = nullptr;
};

// Resets the four resource singletons and closes every bundle (tests share one process).
void ResetResources();

// Bytes of a w x h PNG filled with one colour.
std::string SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// A short mono 16-bit PCM WAV.
std::string TinyWav(int frames);
