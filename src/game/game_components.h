#pragma once

namespace cubefill {

// Registers every component type that templates may name: the engine's, the resource framework's, the
// UI framework's, the screens', the showcase's and the ads'. Safe to call more than once.
void RegisterGameComponents();

}  // namespace cubefill
