/*
 * Ties three component names to the C++ types that serve them and adds the hall mesh in the same
 * call, which must run before templates using them are built.
 */
#include "showcase/showcase_components.h"

#include "engine/templates/component_registry.h"
#include "engine/timeline/timeline_player.h"
#include "showcase/booth_model.h"
#include "showcase/display_stand.h"
#include "showcase/hall_mesh.h"

namespace cubefill {

void RegisterShowcaseComponents() {
    engine::ComponentRegistry::Register<DisplayStand>("DisplayStand");
    engine::ComponentRegistry::Register<engine::TimelinePlayer>("TimelinePlayer");
    engine::ComponentRegistry::Register<BoothModel>("BoothModel");
    RegisterHallMesh();
}

}  // namespace cubefill
