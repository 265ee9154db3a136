/*
 * Puts the game's component types into the registry by name and gives the code below the game two
 * lookups each for the level flow and the game host. InstallGame runs the registration first and
 * then installs the lookups.
 */
#include "game/game_components.h"

#include "ads/in_app_review.h"
#include "ads/review_dialog_view.h"
#include "engine/engine_components.h"
#include "engine/templates/component_registry.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "resources/offline_data.h"
#include "screens/screen_components.h"
#include "showcase/showcase_components.h"
#include "ui/ui_framework_components.h"

namespace cubefill {

void RegisterGameComponents() {
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    engine::ComponentRegistry::Register<InAppReview>("InAppReview");
    engine::ComponentRegistry::Register<ReviewDialogView>("ReviewDialogView");
    RegisterScreenComponents();
    RegisterShowcaseComponents();
}

void InstallGame() {
    RegisterGameComponents();
    // Each lambda asks for the manager when it is called, so neither GameManager nor GameRoot has
    // to exist at this point.
    LevelFlow::Provide({[]() -> LevelFlow* { return GameManager::Instance(); },
                        []() -> LevelFlow* { return GameManager::Find(); }});
    GameHost::Provide(
        {[]() -> GameHost* { return GameRoot::Instance(); }, []() -> GameHost* { return GameRoot::Find(); }});
}

}  // namespace cubefill
