#pragma once

namespace cubefill {

// Registers the UI framework's component types for templates: "BasePanel" (a plain panel with the
// optional fields of ReadPanelInfoFields), "EventTriggerListener" and "LauguageManager" (no fields).
// Safe to call more than once.
void RegisterUIFrameworkComponents();

}  // namespace cubefill
