#pragma once

namespace engine {

// Registers the engine's template component types with ComponentRegistry: "MeshRenderer" and
// "BoxCollider" (fields {"center": [x, y, z], "size": [x, y, z], "isTrigger": false}).
// Safe to call more than once.
void RegisterEngineComponents();

}  // namespace engine
