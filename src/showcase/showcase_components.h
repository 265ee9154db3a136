#pragma once

namespace cubefill {

// Registers the showcase's template components (the stand, the timeline player, the level models) and
// the hall mesh, so the stand, hall and model templates can be instantiated.
void RegisterShowcaseComponents();

}  // namespace cubefill
