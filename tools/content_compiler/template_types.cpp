#include "template_types.h"

#include "engine/assets/engine_components.h"
#include "resources/offline_data.h"

void RegisterTemplateTypes() {
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
}
