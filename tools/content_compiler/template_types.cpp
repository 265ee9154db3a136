#include "template_types.h"

#include "engine/assets/engine_components.h"
#include "resources/offline_data.h"
#include "ui/ui_framework_components.h"

void RegisterTemplateTypes() {
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
}
