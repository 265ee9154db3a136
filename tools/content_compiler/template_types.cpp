#include "template_types.h"

#include "game/game_components.h"

using namespace cubefill;

void RegisterTemplateTypes() {
    // The game's own registration: the engine's types, the OfflineData family, the UI framework and
    // every game component a template carries.
    RegisterGameComponents();
}
