/*
 * Holds one process-wide flag, off until set, for the development keys.
 */
#include "core/dev_mode.h"

namespace cubefill {

namespace {
bool devKeys = false;
}

bool DevKeysEnabled() {
    return devKeys;
}
void SetDevKeysEnabled(bool enabled) {
    devKeys = enabled;
}

}  // namespace cubefill
