#include "showcase/showcase_components.h"

#include "engine/assets/component_registry.h"
#include "showcase/display_stand.h"

void RegisterShowcaseComponents() {
    engine::ComponentRegistry::Register<DisplayStand>("DisplayStand");
}
