// Content the game could not use stops the build with one line naming the file or key at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content_fixture.h"

namespace fs = std::filesystem;

namespace {

// One way to spoil the fixture's valid content, with what the compiler must say about it. The
// function changes files or the manifest on disk before the compiler runs.
struct BrokenContent {
    const char* name;
    std::function<void(ContentFixture&)> breakIt;
    std::vector<std::string> message;  // every part must appear in the error line
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const BrokenContent& c, std::ostream* os) {
    *os << c.name;
}

// Adds to the bundle's existing assets, so the rest of the manifest stays valid and only the new
// entry can be at fault.
void AddAsset(ContentFixture& f, const std::string& bundle, nlohmann::json asset) {
    f.EditManifest([&](nlohmann::json& m) { f.Bundle(m, bundle)["assets"].push_back(asset); });
}

// Replaces the whole list. A braced {"nowhere"} becomes a one-element array, while an empty list
// is passed as json::array() because empty braces would give null.
void SetDependencies(ContentFixture& f, const std::string& bundle, nlohmann::json deps) {
    f.EditManifest([&](nlohmann::json& m) { f.Bundle(m, bundle)["dependencies"] = deps; });
}

void Write(ContentFixture& f, const std::string& file, const std::string& bytes) {
    f.Write(file, bytes);
}

const char* const kHeader = "Id,RealId,CnName,Name,FileName,PrefabName,LowerName,PicName,GroupIndex\n";

// Each case breaks a single thing, so that no other error can be reported first. Names become part
// of the test names and must be unique, with letters and digits only.
const BrokenContent kCases[] = {
    {"DuplicateKey",
     [](ContentFixture& f) {
         // The key already exists in another bundle: keys must be unique across the whole
         // manifest, not just within one bundle.
         AddAsset(f, "audio", {{"key", "Fixture/Text/hello.txt"}, {"source", "text/hello.txt"}});
     },
     {"duplicate asset key 'Fixture/Text/hello.txt'", "hello.txt"}},
    {"DuplicateKeyFromAGenerator",
     [](ContentFixture& f) {
         // The palette generates a material under this key. The file itself exists, which leaves
         // the clash of keys as the only problem.
         Write(f, "materials/x.mat", "{}");
         AddAsset(f, "materials",
                  {{"key", "Assets_puzzle/Models/Materials/Add/ZS_a"}, {"source", "materials/x.mat"}});
     },
     {"duplicate asset key 'Assets_puzzle/Models/Materials/Add/ZS_a'"}},
    {"MissingSourceFile",
     [](ContentFixture& f) {
         AddAsset(f, "data", {{"key", "Fixture/Text/gone.txt"}, {"source", "text/gone.txt"}});
     },
     {"text/gone.txt", "does not exist", "Fixture/Text/gone.txt"}},
    {"MissingSystemFile",
     [](ContentFixture& f) {
         // An absolute source path must appear in the message just as it was written.
         AddAsset(f, "audio", {{"key", "Fixture/Fonts/x.ttf"}, {"source", "/nonexistent/fonts/x.ttf"}});
     },
     {"/nonexistent/fonts/x.ttf", "does not exist"}},
    {"MissingFolder",
     [](ContentFixture& f) { fs::remove_all(f.contentDir / "sprites"); },
     {"sprites", "does not exist"}},
    {"UnknownComponent",
     [](ContentFixture& f) {
         // Valid JSON, so the failure comes from looking up the component type.
         Write(f, "prefabs/box.prefab", R"J({"name": "box", "components": [{"type": "Spinner"}]})J");
     },
     {"box.prefab", "unknown component type 'Spinner'"}},
    {"TemplateIsNotJson",
     [](ContentFixture& f) { Write(f, "prefabs/box.prefab", R"J({"name": "box", )J"); },
     {"box.prefab", "bad JSON"}},
    {"TemplateWithBadFields",
     [](ContentFixture& f) {
         // The type is known and the JSON parses; a single number for the size fails only when the
         // template is instantiated.
         Write(f, "prefabs/box.prefab",
               R"J({"name": "box", "components": [{"type": "BoxCollider", "fields": {"size": 3}}]})J");
     },
     {"box.prefab", "does not instantiate"}},
    {"TemplateNamesAMaterialOutsideItsDependencies",
     [](ContentFixture& f) { SetDependencies(f, "prefabs", nlohmann::json::array()); },
     {"box.prefab", "Fixture/Materials/textured"}},
    {"MaterialTextureOutsideItsDependencies",
     [](ContentFixture& f) { SetDependencies(f, "materials", nlohmann::json::array()); },
     {"textured.mat", "Fixture/Sprites/dot.png"}},
    {"BadMaterial",
     [](ContentFixture& f) { Write(f, "materials/plain.mat", R"J({"color": "grey"})J"); },
     {"plain.mat", "Fixture/Materials/plain"}},
    {"TemplateKeyWithExtension",
     [](ContentFixture& f) {
         // The source is the good template, so just the key's extension is wrong.
         AddAsset(f, "prefabs", {{"key", "Fixture/Prefabs/b.prefab"}, {"source", "prefabs/box.prefab"}});
     },
     {"Fixture/Prefabs/b.prefab", "leave out the extension"}},
    {"KeyOfAnotherType",
     [](ContentFixture& f) {
         // The source is a text file but the key ends in .png, and the two must agree on the type.
         AddAsset(f, "data", {{"key", "Fixture/Text/hello.png"}, {"source", "text/hello.txt"}});
     },
     {"Fixture/Text/hello.png", "same type"}},
    {"MapRejectedByTheGame",
     [](ContentFixture& f) {
         // The table holds 3 although the map has one material and one block; the two maps below
         // use 1.
         Write(f, "maps/two.json",
               R"J({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Width":1,"Height":1,)J"
               R"J("MaterialName":["ZS_b"],"Table":[3],"AllblockData":[[{"value":[{"X":0,"Y":0}]}]]})J");
     },
     {"two.json", "AssetsPackages/Data/Json/two.json", "not playable"}},
    {"MapWithADecimalPoint",
     [](ContentFixture& f) {
         // The table is valid here, and the 0.5 in the origin is the only fault.
         Write(f, "maps/two.json",
               R"J({"OrginPoint":"(0.5, 0, 0)","Offset":"(0, 0, 0)","Width":1,"Height":1,)J"
               R"J("MaterialName":["ZS_b"],"Table":[1],"AllblockData":[[{"value":[{"X":0,"Y":0}]}]]})J");
     },
     {"two.json", "whole numbers"}},
    {"MapColourNotInTheTable",
     [](ContentFixture& f) {
         // This map is well formed, but its colour is not among those the palette defines.
         Write(f, "maps/two.json",
               R"J({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Width":1,"Height":1,)J"
               R"J("MaterialName":["ZS_zzz"],"Table":[1],"AllblockData":[[{"value":[{"X":0,"Y":0}]}]]})J");
     },
     {"two.json", "'ZS_zzz' is not in the material table"}},
    {"CatalogueRowIncomplete",
     [](ContentFixture& f) { Write(f, "levels.csv", std::string(kHeader) + "0,1,one,,one,one,one,one,0\n"); },
     {"levels.csv:2", "incomplete", "Name"}},
    {"CatalogueColumnMissing",
     [](ContentFixture& f) {
         // LowerName is dropped from the header and the row alike, eight fields in each, so the
         // missing column is found and not a short row.
         Write(f, "levels.csv",
               "Id,RealId,CnName,Name,FileName,PrefabName,PicName,GroupIndex\n"
               "0,1,one,One,one,one,one,0\n");
     },
     {"levels.csv", "'LowerName' is missing"}},
    {"CatalogueNamesAMissingMap",
     [](ContentFixture& f) {
         // The FileName is turned into the map's key, and the message gives that full key.
         Write(f, "levels.csv", std::string(kHeader) + "0,1,one,One,nothere,one,one,one,0\n");
     },
     {"levels.csv:2", "AssetsPackages/Data/Json/nothere.json", "in no bundle"}},
    {"CatalogueIdsWithAGap",
     [](ContentFixture& f) {
         Write(f, "levels.csv",
               std::string(kHeader) +
                   "0,1,one,One,one,one,one,one,0\n"
                   "5,2,two,Two,two,two,two,two,0\n");
     },
     {"levels.csv:3", "Id 5"}},
    {"CatalogueNameTwice",
     [](ContentFixture& f) {
         // Only CnName repeats, and the later of the two rows gets the blame.
         Write(f, "levels.csv",
               std::string(kHeader) +
                   "0,1,one,One,one,one,one,one,0\n"
                   "1,2,one,Two,two,two,two,two,0\n");
     },
     {"levels.csv:3", "CnName 'one'"}},
    {"CatalogueNumberNotANumber",
     [](ContentFixture& f) {
         Write(f, "levels.csv", std::string(kHeader) + "0,1,one,One,one,one,one,one,first\n");
     },
     {"levels.csv:2", "GroupIndex"}},
    {"PaletteMissingABackground",
     [](ContentFixture& f) {
         // Backgrounds run from beijing_A to beijing_I; with A alone present, B is the first one
         // missing.
         Write(f, "palette.json",
               R"J({"colors": [{"name": "ZS_a", "rgb": "#FF0000"}, {"name": "ZS_b", "rgb": "#00FF00"}],)J"
               R"J("backgrounds": [{"name": "beijing_A", "rgb": "#000000"}]})J");
     },
     {"palette.json", "beijing_B"}},
    {"PaletteBadColour",
     [](ContentFixture& f) { Write(f, "palette.json", R"J({"colors": [{"name": "ZS_a", "rgb": "red"}]})J"); },
     {"palette.json", "ZS_a", "#RRGGBB"}},
    {"ManifestUnknownGenerator",
     [](ContentFixture& f) {
         // The entry has neither key nor source, since a generator makes its own assets.
         AddAsset(f, "data", {{"generate", "levels_from_thin_air"}});
     },
     {"bundles.json", "unknown generator"}},
    {"ManifestUnknownDependency",
     [](ContentFixture& f) { SetDependencies(f, "prefabs", {"nowhere"}); },
     {"bundles.json", "bundle 'prefabs'", "'nowhere'"}},
    {"ManifestNotJson",
     [](ContentFixture& f) { Write(f, "bundles.json", "{"); },
     {"bundles.json", "bad JSON"}},
    {"BuiltinFileNotJson",
     [](ContentFixture& f) { Write(f, "builtin/Data/settings.json", "{"); },
     {"settings.json", "bad JSON"}},
    {"SoundThatDoesNotDecode",
     [](ContentFixture& f) { Write(f, "sounds/click.wav", "RIFF not really"); },
     {"click.wav", "Fixture/Wav/click.wav"}},
};

// Every case gets a fresh fixture with its own content, so the damage done by one does not reach
// the next.
class CompilerFailure : public ContentFixture, public ::testing::WithParamInterface<BrokenContent> {};

TEST_P(CompilerFailure, StopsWithOneLineNamingTheProblem) {
    GetParam().breakIt(*this);
    EXPECT_EQ(Compile(), 1);
    // Exactly one line break means that the compiler stopped at the first problem instead of
    // reporting follow-on errors.
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_TRUE(err_.starts_with("cubefill-content: error: ")) << err_;
    // The parts are searched separately, so their order and the words between them may change.
    for (const std::string& part : GetParam().message) EXPECT_NE(err_.find(part), std::string::npos) << err_;
    // Nothing is written when the content is broken.
    EXPECT_FALSE(fs::exists(outDir)) << "a failed build wrote " << outDir;
}

// The generator names each test after its case, which allows a single one to be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Content, CompilerFailure, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrokenContent>& info) { return info.param.name; });

}  // namespace
