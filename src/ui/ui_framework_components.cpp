/*
 * Ties the UI component types to their template names, giving BasePanel a reader and a writer for
 * its display settings.
 */
#include "ui/ui_framework_components.h"

#include "engine/templates/component_registry.h"
#include "ui/base_panel.h"
#include "ui/event_trigger_listener.h"
#include "ui/lauguage_manager.h"

namespace cubefill {

void RegisterUIFrameworkComponents() {
    engine::ComponentRegistry::Register<BasePanel>(
        "BasePanel",
        [](BasePanel& panel, const nlohmann::json& fields, engine::TemplateBinder&) {
            // Writes into the panel's own settings, so a field the template leaves out keeps the
            // value already there.
            ReadPanelInfoFields(panel.MutablePanelInfo(), fields);
        },
        [](const BasePanel& panel, nlohmann::json& fields) {
            WritePanelInfoFields(panel.CurrentPanelInfo(), fields);
        });
    engine::ComponentRegistry::Register<EventTriggerListener>("EventTriggerListener");
    engine::ComponentRegistry::Register<LauguageManager>("LauguageManager");
}

}  // namespace cubefill
