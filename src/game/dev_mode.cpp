/*
 * Keeps one process-wide switch, off until set, for developer keys.
 */
#include "game/dev_mode.h"

namespace {
bool devKeys = false;
}

bool DevKeysEnabled() {
    return devKeys;
}
void SetDevKeysEnabled(bool enabled) {
    devKeys = enabled;
}
