#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/asset.h"

namespace engine {

// Assets whose bundle was unloaded without them: kept alive, owned by no one, until the program ends.
void KeepOrphan(std::unique_ptr<Asset> asset);
size_t OrphanCount();

}  // namespace engine
