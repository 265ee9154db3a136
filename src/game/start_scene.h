#pragma once

namespace engine {
class World;
}
class GameRoot;

// Builds the scene the game starts in: "Main Camera" (tag "MainCamera", at (0, 20, -2.5) looking down at
// 60 degrees, with its camera fitting), "Directional Light", and "GameRoot", kept across loads, whose
// creation step starts the frameworks. Register the game's components first (RegisterGameComponents).
// Returns the root, or null when a root already exists in the world.
GameRoot* BuildStartScene(engine::World& world);
