// Compiled with the engine's include path only, this must fail: the engine cannot see the game.
#include "resources/resource_manager.h"
