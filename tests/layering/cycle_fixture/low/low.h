#pragma once
// Deliberately reaches up to high/: the include graph must report the cycle.
#include "high/high.h"
