#pragma once

namespace cubefill {

// The development keys (level skips, camera toggles, page turns) answer only when the game was started
// with --dev; players never trigger them by accident.
bool DevKeysEnabled();
void SetDevKeysEnabled(bool enabled);

}  // namespace cubefill
