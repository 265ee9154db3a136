// Compiled with the engine's include path only, this must fail: the source tree is not on that path.
#include "src/resources/resource_manager.h"
