// Compiled with the engine's include path only, this must succeed, so a failure of the files that reach
// for game headers is about those headers and not about the flags.
#include "engine/core/log.h"
#include "engine/scene/world.h"
