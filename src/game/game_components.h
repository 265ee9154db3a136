#pragma once

namespace cubefill {

// Registers every component type that templates may name: the engine's, the resource framework's, the
// UI framework's, the screens', the showcase's and the ads'. Safe to call more than once.
void RegisterGameComponents();

// Everything the game needs before its start scene is built (BuildStartScene): the component types
// above, and how the parts below the game's top reach the level flow and the start-up component
// (LevelFlow, GameHost). Called once by the executable and by the test fixtures before their worlds
// start the game; safe to call again. The managers themselves are made by the start-up (GameRoot), in
// its fixed order; every other place only finds them.
void InstallGame();

}  // namespace cubefill
