#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace engine {
class Camera;
class Material;
class Text;
}  // namespace engine

namespace cubefill {

// Shows a level's board as the finished picture: a 21 x 21 board of square cubes, blank cells in a
// background material, picture cells in their colours, the camera fitted to the picture, the level's
// display name and its number. Built from the real catalogue, maps, templates, materials and font
// through the resource framework, so it is also the content author's check of a picture.
// With keys: right/N next level, left/P previous; a tap moves on to the next level.
class LevelPreview : public engine::Component {
  public:
    // Builds the board of level number id; false (with an error line) when its content is broken.
    bool Show(int levelId);
    int LevelId() const { return levelId_; }
    // Background chosen for the shown level ("beijing_B" …).
    const std::string& BackgroundName() const { return backgroundName_; }
    bool browsing = true;

  protected:
    void Awake() override;
    void Update() override;

  private:
    engine::Material* LoadMaterial(const std::string& key);
    engine::Material* ColourMaterial(const std::string& name);
    std::string ChooseBackground(int levelId, const std::vector<std::string>& colours);
    void ClearBoard();
    void FitCamera(int width, int height);

    engine::Node* board_ = nullptr;
    engine::Camera* camera_ = nullptr;
    engine::Text* title_ = nullptr;
    engine::Text* number_ = nullptr;
    std::vector<engine::Node*> cubes_;
    std::string backgroundName_;
    int levelId_ = 0;
};

}  // namespace cubefill
