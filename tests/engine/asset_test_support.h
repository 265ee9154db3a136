// Forwards to the asset helpers' home in support/ for tests that still include this path.
#pragma once
#include "engine/support/asset_test_support.h"
