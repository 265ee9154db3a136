/*
 * Gives the showcase tests a booted game and shortcuts for reading what the level flow put on
 * show. Level names are flattened from the level manager's groups, and the material helpers turn a
 * scene node into a name that a test can compare with the constants below the class.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "leveldata/level_manager.h"
#include "showcase/display_stand.h"
#include "support/game_fixture.h"

using namespace cubefill;

// The game booted on the built data, with the stand the level flow made.
class ShowcaseFixture : public GameFixture {
  protected:
    DisplayStand* Stand() const { return DisplayStand::FindIn(world); }

    // Every shipped level name, page after page.
    std::vector<std::string> AllNames() const {
        std::vector<std::string> all;
        for (const auto& group : LevelManager::Instance()->GetAllBoothPrefabName())
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }
    std::vector<std::string> FirstNames(size_t n) const {
        std::vector<std::string> all = AllNames();
        // Without the min, asking for more names than exist would pad the list with empty strings.
        all.resize(std::min(n, all.size()));
        return all;
    }

    static engine::MeshRenderer* RendererOf(engine::Node* node) {
        return node ? node->GetComponent<engine::MeshRenderer>() : nullptr;
    }
    // A null node, a node with no renderer and an empty slot give the same placeholder, so callers
    // can compare names without null checks.
    static std::string MaterialName(engine::Node* node, size_t slot = 0) {
        engine::MeshRenderer* r = RendererOf(node);
        engine::Material* m = r ? r->GetSharedMaterial(slot) : nullptr;
        return m ? m->Name() : std::string("<none>");
    }
    // Seconds of simulated time, at 60 frames a second.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
};

inline constexpr const char* kPaletteMaterial = "Assets_puzzle/Models/Materials/Booth/booth_palette";
inline constexpr const char* kDefaultMaterial = "Assets_puzzle/Models/Materials/Add/ZS_huangse_2";
