/*
 * Builds a level's picture on a board of cubes and lets the user step through the levels. Awake
 * makes the nodes that stay (board, camera, light, labels); Show needs them, so it must come
 * later. Show loads the level's model, clears the old cubes, picks a background, resolves the
 * colours, places a cube per cell, fits the camera and fills in the labels. Update turns keys and
 * taps into further calls of Show. The cubes come from ObjectManager and are listed in cubes_, so
 * that the next Show can hand them back.
 */
#include "game/level_preview.h"

#include <algorithm>
#include <cmath>

#include "core/common_tools.h"
#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"
#include "leveldata/material_data.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"

namespace cubefill {

namespace {

constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";
constexpr const char* kMaterialTable = "AssetsPackages/Data/Json/MaterialData.json";
constexpr const char* kBackgroundFolder = "Assets_puzzle/Models/Materials/Bg/";
constexpr const char* kFont = "Assets_puzzle/Fonts/DejaVuSans.ttf";
const char* const kBackgrounds[] = {"beijing_A", "beijing_B", "beijing_C", "beijing_D", "beijing_E",
                                    "beijing_F", "beijing_G", "beijing_H", "beijing_I"};

engine::Text* MakeLabel(engine::World& world, engine::Node* canvas, const char* name, glm::vec2 anchor,
                        glm::vec2 pivot, glm::vec2 position, glm::vec2 size, int fontSize,
                        engine::TextAnchor alignment) {
    engine::Node* node = world.CreateNode(name, canvas);
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    auto* text = node->AddComponent<engine::Text>();
    text->fontSize = fontSize;
    text->alignment = alignment;
    text->color = glm::vec4(0.18f, 0.2f, 0.28f, 1.0f);
    text->font = ResourceManager::Instance()->LoadResource<engine::Font>(kFont);
    return text;
}

}  // namespace

void LevelPreview::Awake() {
    engine::World& world = GetWorld();
    board_ = world.CreateNode("PreviewBoard");

    engine::Node* cameraNode = world.CreateNode("Main Camera");
    cameraNode->SetTag("MainCamera");
    camera_ = cameraNode->AddComponent<engine::Camera>();
    camera_->fieldOfView = 40.0f;
    camera_->backgroundColor = glm::vec4(0.96f, 0.95f, 0.92f, 1.0f);

    engine::Node* lightNode = world.CreateNode("Directional Light");
    lightNode->SetEulerAngles({55.0f, -30.0f, 0.0f});
    lightNode->AddComponent<engine::Light>();

    engine::Node* canvas = world.CreateNode("PreviewCanvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    title_ = MakeLabel(world, canvas, "txt_Name", {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -140}, {1000, 160}, 88,
                       engine::TextAnchor::MiddleCenter);
    number_ = MakeLabel(world, canvas, "txt_LevelId", {0.0f, 1.0f}, {0.0f, 1.0f}, {48, -40}, {400, 90}, 56,
                        engine::TextAnchor::UpperLeft);
}

engine::Material* LevelPreview::LoadMaterial(const std::string& key) {
    auto* material = ResourceManager::Instance()->LoadResource<engine::Material>(key);
    if (!material) engine::Log::Error("preview: no material " + key);
    return material;
}

engine::Material* LevelPreview::ColourMaterial(const std::string& name) {
    // One table serves all previews. The flag is set only after a successful parse, so when the
    // asset is absent the next lookup tries again.
    static MaterialData table;
    static bool loaded = false;
    if (!loaded) {
        if (auto* text = ResourceManager::Instance()->LoadResource<engine::TextAsset>(kMaterialTable)) {
            table = MaterialData::FromJson(text->Text());
            loaded = true;
        }
    }
    const std::string key = table.GetPath(name);
    if (key.empty()) {
        engine::Log::Error("preview: colour '" + name + "' is not in the material table");
        return nullptr;
    }
    return LoadMaterial(key);
}

std::string LevelPreview::ChooseBackground(int levelId, const std::vector<std::string>& colours) {
    // The board's own rule: level 1 always on "beijing_B", else any background unlike every colour.
    if (levelId == 1) return "beijing_B";
    std::vector<std::string> candidates;
    for (const char* name : kBackgrounds) {
        engine::Material* bg = LoadMaterial(std::string(kBackgroundFolder) + name);
        if (!bg) continue;
        bool clash = false;
        // A colour without a material takes no part in the test. One similar colour is enough to
        // rule the background out, since blank cells would blend with the picture.
        for (const std::string& colour : colours)
            if (engine::Material* m = ColourMaterial(colour))
                clash = clash || CommonTools::AreColorsSimilar(bg->Color(), m->Color(), 100);
        if (!clash) candidates.push_back(name);
    }
    if (candidates.empty()) return "beijing_A";
    // A random pick, so showing the same level twice can give different backgrounds.
    return candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
}

void LevelPreview::ClearBoard() {
    // Cubes go back to ObjectManager newest first. Emptying the list afterwards keeps a second
    // call from releasing the same cube twice.
    for (auto it = cubes_.rbegin(); it != cubes_.rend(); ++it)
        ObjectManager::Instance()->ReleaseResource(*it);
    cubes_.clear();
}

void LevelPreview::FitCamera(int width, int height) {
    // Looking down at 60 degrees on the picture centred at the origin, far enough that the picture
    // and a margin of board fill the narrower screen direction.
    const float pitch = 60.0f;
    const float aspect = camera_->Aspect();
    const float halfV = glm::radians(camera_->fieldOfView) * 0.5f;
    // The field of view is vertical, so the horizontal half angle follows from the aspect: at 40
    // degrees and an aspect of 0.5, tan(halfV) is 0.364 and tan(halfH) is 0.182.
    const float halfH = std::atan(std::tan(halfV) * aspect);
    // Sizes under 5 count as 5, so a tiny picture does not fill the screen: width 3 gives 2.5 +
    // 1.5 = 4, width 21 gives 12.
    const float extentX = static_cast<float>(std::max(width, 5)) * 0.5f + 1.5f;
    const float extentZ = static_cast<float>(std::max(height, 5)) * 0.5f + 1.5f;
    const float byWidth = extentX / std::tan(halfH);
    // The near edge sets this limit: it lies extentZ * sin(pitch) off the view axis and extentZ *
    // cos(pitch) closer to the camera than the centre. With both extents 12 and an aspect of 0.5,
    // byDepth is about 34.6 and byWidth about 65.9, so the width decides.
    const float byDepth =
        extentZ * std::sin(glm::radians(pitch)) / std::tan(halfV) + extentZ * std::cos(glm::radians(pitch));
    const float distance = std::max(byWidth, byDepth);
    engine::Node* node = camera_->GetNode();
    node->SetEulerAngles({pitch, 0.0f, 0.0f});
    // Backing off along the view direction keeps the origin in the middle of the screen.
    node->SetPosition(-node->Forward() * distance);
}

bool LevelPreview::Show(int levelId) {
    LevelModel model;
    // The model is loaded before anything is cleared, so a level that fails here leaves the old
    // board, labels and levelId_ as they were.
    try {
        model.Init(levelId);
    } catch (const std::exception& e) {
        engine::Log::Error("preview: level " + std::to_string(levelId) + " cannot be shown: " + e.what());
        return false;
    }
    ClearBoard();
    levelId_ = levelId;
    const MapData& map = model.MapData();
    backgroundName_ = ChooseBackground(levelId, map.MaterialName);
    engine::Material* background = LoadMaterial(std::string(kBackgroundFolder) + backgroundName_);
    std::vector<engine::Material*> colours;
    // A colour that cannot be found still takes its slot as null. Cell values count from 1 into
    // this list (3 means colours[2]), so dropping an entry would shift the colours after it.
    for (const std::string& name : map.MaterialName) colours.push_back(ColourMaterial(name));

    // Where the picture's first cell, (StartX, StartY), goes on the board. Cells before it get
    // negative steps: with StartX 6 and origin.x -4, column 6 lands at x = -4 and column 0 at -10.
    const Vector3 origin = model.OrginPoint() + model.OrginOffset();
    const auto& cells = model.RealMapArr();
    for (int gx = 0; gx < LevelModel::BOARD; ++gx) {
        for (int gy = 0; gy < LevelModel::BOARD; ++gy) {
            engine::Node* cube = ObjectManager::Instance()->InstantiateObject(kCube);
            if (!cube) return false;
            cube->SetParent(board_, false);
            cube->SetActive(true);
            const int value = cells[gx][gy];
            // Picture cubes stand a little proud of the blank board, as a finished picture does.
            cube->SetLocalPosition({origin.x + static_cast<float>(gx - model.StartX()), value ? 0.15f : 0.0f,
                                    origin.z + static_cast<float>(gy - model.StartY())});
            if (auto* renderer = cube->GetComponent<engine::MeshRenderer>())
                renderer->SetSharedMaterial(value ? colours[static_cast<size_t>(value - 1)] : background);
            cubes_.push_back(cube);
        }
    }
    FitCamera(model.Width(), model.Height());
    title_->text = LevelManager::Instance()->GetLevelShowName(levelId);
    number_->text = std::to_string(levelId);
    return true;
}

void LevelPreview::Update() {
    if (!browsing) return;
    const engine::InputState& input = GetWorld().GetInput();
    int step = 0;
    if (input.KeyPressed(engine::Key::Right) || input.KeyPressed(engine::Key::N) || input.PrimaryUp())
        step = 1;
    // Tested last, so the previous-level key wins when both directions come in the same frame.
    if (input.KeyPressed(engine::Key::Left) || input.KeyPressed(engine::Key::P)) step = -1;
    if (step == 0) return;
    const int count = LevelManager::Instance()->LevelCount();
    int next = levelId_ + step;
    // The numbers wrap at both ends: with 10 levels, 0 becomes 10 and 11 becomes 1.
    if (next < 1) next = count;
    if (next > count) next = 1;
    Show(next);
}

}  // namespace cubefill
