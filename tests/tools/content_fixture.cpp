/*
 * Lays out a tiny content tree on disk for a test, runs the content compiler over it and starts
 * the game's resource layer on a compiled folder. SetUp writes the constants below as files; a
 * test can change them through Write, Remove or EditManifest before it calls Compile and
 * StartFramework. The constants refer to one another by key, colour name and file name, so a
 * rename in one needs the same rename in the others. The resource singletons outlive a single
 * test, so they are reset in SetUp, in TearDown and at each framework start.
 */
#include "content_fixture.h"

#include <stb/stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/platform/paths.h"
#include "resources/asset_bundle_manager.h"
#include "resources/config_manager.h"
#include "resources/object_manager.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"
#include "template_types.h"

using namespace cubefill;

namespace fs = std::filesystem;

namespace {

// The keys built here are what the other constants ask for: textured.mat names
// Fixture/Sprites/dot.png and the box names Fixture/Materials/textured, so {name} keeps the file's
// extension and {stem} drops it. The dependencies follow the same references, prefabs needing
// materials and materials needing textures.
const char* const kManifest = R"J({
  "builtin": "builtin",
  "bundles": [
    {"name": "textures", "assets": [{"folder": "sprites", "match": "*.png", "key": "Fixture/Sprites/{name}"}]},
    {"name": "materials", "dependencies": ["textures"], "assets": [
      {"folder": "materials", "match": "*.mat", "key": "Fixture/Materials/{stem}"},
      {"generate": "palette_materials"},
      {"generate": "background_materials"}]},
    {"name": "prefabs", "dependencies": ["materials"], "assets": [
      {"key": "Fixture/Prefabs/box", "source": "prefabs/box.prefab"}]},
    {"name": "data", "assets": [
      {"folder": "maps", "match": "*.json", "key": "AssetsPackages/Data/Json/{stem}.json", "check": "map"},
      {"generate": "material_table"},
      {"generate": "level_catalogue"},
      {"key": "Fixture/Text/hello.txt", "source": "text/hello.txt"}]},
    {"name": "ui", "assets": [{"generate": "thumbnails"}]},
    {"name": "audio", "assets": [{"key": "Fixture/Wav/click.wav", "source": "sounds/click.wav"}]}
  ]
})J";

const char* const kPalette = R"J({
  "colors": [{"name": "ZS_a", "rgb": "#FF0000", "label": "red"}, {"name": "ZS_b", "rgb": "#00FF00"}],
  "backgrounds": [
    {"name": "beijing_A", "rgb": "#101010"}, {"name": "beijing_B", "rgb": "#202020"},
    {"name": "beijing_C", "rgb": "#303030"}, {"name": "beijing_D", "rgb": "#404040"},
    {"name": "beijing_E", "rgb": "#505050"}, {"name": "beijing_F", "rgb": "#606060"},
    {"name": "beijing_G", "rgb": "#707070"}, {"name": "beijing_H", "rgb": "#808080"},
    {"name": "beijing_I", "rgb": "#909090"}]
})J";

// The second level's name is quoted because it holds a comma; splitting at every comma would shift
// the columns after it.
const char* const kLevels =
    "Id,RealId,CnName,Name,FileName,PrefabName,LowerName,PicName,GroupIndex,MinBlock,Waves\n"
    "# the generator's own columns (MinBlock, Waves) are not the compiler's business\n"
    "0,1,one,One,one,one_model,one,one_pic,0,2,\n"
    "1,2,two,\"Two, the second\",two,two_model,two,two_pic,1,2,1;2\n";

// Two cells side by side, colours ZS_a then ZS_b, one block.
const char* const kMapOne =
    R"J({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Count":2,"Width":2,"Height":1,)J"
    R"J("MaterialName":["ZS_a","ZS_b"],"Table":[1,2],)J"
    R"J("AllblockData":[[{"value":[{"X":0,"Y":0},{"X":1,"Y":0}],"IsFixed":true}]],"UseBlockIndex":0})J";
// Table values count from 1 into this map's own MaterialName list, so ZS_b is 1 here and 2 in the
// map above.
const char* const kMapTwo =
    R"J({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Count":1,"Width":1,"Height":1,)J"
    R"J("MaterialName":["ZS_b"],"Table":[1],)J"
    R"J("AllblockData":[[{"value":[{"X":0,"Y":0}],"IsFixed":true}]],"UseBlockIndex":0})J";

// A root with a collider and a renderer in a textured material, a moved, turned and scaled child and an
// inactive one.
const char* const kBox = R"J({
  "name": "box",
  "localScale": [1, 2, 1],
  "components": [
    {"type": "MeshRenderer", "fields": {"mesh": "cube", "materials": ["Fixture/Materials/textured"]}},
    {"type": "BoxCollider", "fields": {"size": [1, 1, 1], "isTrigger": true}}
  ],
  "children": [
    {"name": "lid", "localPosition": [0, 0.5, 0], "localEulerAngles": [0, 90, 0], "localScale": [0.5, 0.5, 0.5],
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "plate", "materials": ["Fixture/Materials/plain"]}}]},
    {"name": "hidden", "active": false}
  ]
})J";

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Writes the low bytes of the value, least significant first, as RIFF wants them: 22050 is 0x5622,
// so four bytes come out as 22 56 00 00.
void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    std::string png;
    stbi_write_png_to_func(&Append, &png, width, height, 4, pixels.data(), width * 4);
    return png;
}

// The header takes 44 bytes and each frame two. The RIFF size leaves out the first eight bytes,
// hence the 36: 441 frames give 918 there, 882 for the data and a file of 926 bytes.
std::string TinyWav(int frames) {
    std::string wav = "RIFF";
    Put(wav, 36 + frames * 2, 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, 1, 2);          // PCM
    Put(wav, 1, 2);          // mono
    Put(wav, 22050, 4);      // rate
    Put(wav, 22050 * 2, 4);  // bytes per second
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    wav += "data";
    Put(wav, frames * 2, 4);
    // A sawtooth of 20 frames from -10000 to 9000; the mask keeps the low 16 bits of the two's
    // complement, so -10000 is written as 0xD8F0.
    for (int i = 0; i < frames; ++i) Put(wav, static_cast<uint32_t>((i % 20 - 10) * 1000) & 0xFFFF, 2);
    return wav;
}

void ContentFixture::SetUp() {
    engine::Log::SetConsoleEnabled(false);
    world.MakeCurrent();
    world.GetClock().UseSimulatedTime();
    root = scratch_.Path();
    contentDir = root / "content";
    outDir = root / "data";
    Write("bundles.json", kManifest);
    Write("palette.json", kPalette);
    Write("levels.csv", kLevels);
    Write("maps/one.json", kMapOne);
    Write("maps/two.json", kMapTwo);
    Write("prefabs/box.prefab", kBox);
    Write("materials/plain.mat", R"J({"shader": "standard", "color": [0.5, 0.5, 0.5, 1]})J");
    Write("materials/textured.mat", R"J({"shader": "unlit", "texture": "Fixture/Sprites/dot.png"})J");
    Write("sprites/dot.png", SolidPng(2, 2, 0, 0, 255));
    Write("sounds/click.wav", TinyWav(441));
    Write("text/hello.txt", "hello");
    Write("builtin/Data/settings.json", R"J({"ConfigInfo": []})J");
    ResetResourceSingletons();
}

// Runs before the fixture's members are destroyed, so the singletons are reset while the world and
// the scratch folder still exist.
void ContentFixture::TearDown() {
    ResetResourceSingletons();
    engine::Paths::SetDataFolder("");
    engine::Log::SetConsoleEnabled(true);
}

void ContentFixture::Write(const std::string& relative, const std::string& bytes) {
    const fs::path path = contentDir / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

void ContentFixture::Remove(const std::string& relative) {
    fs::remove(contentDir / relative);
}

// Reads the manifest back from disk, so successive edits add up instead of starting from kManifest
// again.
void ContentFixture::EditManifest(const std::function<void(nlohmann::json&)>& edit) {
    std::ifstream in(contentDir / "bundles.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    edit(manifest);
    Write("bundles.json", manifest.dump(2));
}

// Returns a reference into the given manifest, so changes made through it inside an EditManifest
// callback reach the file. An unknown name records a failure and gives back the whole manifest,
// since a reference must point at something.
nlohmann::json& ContentFixture::Bundle(nlohmann::json& manifest, const std::string& name) {
    for (nlohmann::json& bundle : manifest["bundles"])
        if (bundle["name"] == name) return bundle;
    ADD_FAILURE() << "no bundle " << name;
    return manifest;
}

// The exit code goes back unchecked, so a test can expect a refusal; out_ and err_ hold the last
// run only.
int ContentFixture::Compile(const fs::path& out) {
    std::ostringstream o, e;
    CompileOptions options;
    options.contentDir = contentDir;
    options.outDir = out.empty() ? outDir : out;
    const int code = RunContentCompiler(options, o, e);
    out_ = o.str();
    err_ = e.str();
    return code;
}

// Returns false when the bundle catalogue does not load; the nodes exist by then, but neither
// ObjectManager nor ResourceManager has been initialised.
bool ContentFixture::StartFramework(const fs::path& dataDir) {
    // The game registers the template types at start-up, before anything is instantiated.
    RegisterTemplateTypes();
    engine::Paths::SetDataFolder(dataDir.string());
    ResetResourceSingletons();
    auto* host = world.CreateNode("GameRoot")->AddComponent<ContentLoaderHost>();
    engine::Node* pool = world.CreateNode("ObjectPool");
    sceneNode = world.CreateNode("SceneTrs", pool);
    recyclePool = world.CreateNode("RecyclePoolTrs", pool);
    recyclePool->SetActive(false);
    if (!AssetBundleManager::Instance()->LoadAssetBundleConfig()) return false;
    ObjectManager::Instance()->Init(recyclePool, sceneNode);
    ResourceManager::Instance()->Init(host);
    return true;
}
