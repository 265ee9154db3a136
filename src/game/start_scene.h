#pragma once

namespace engine {
class World;
}

namespace cubefill {

class GameRoot;

// Builds the scene the game starts in: "Main Camera" (tag "MainCamera", at (0, 20, -2.5) looking down at
// kCameraPitch degrees, with its camera fitting), "Directional Light", and "GameRoot", kept across loads,
// whose creation step starts the frameworks. Install the game first (InstallGame).
// Returns the root, or null when a root already exists in the world.
GameRoot* BuildStartScene(engine::World& world);

// How steeply the main camera looks down. The camera fitting places the tray about four units nearer
// the player than the camera's own foot point, so a shallower look would leave the tray off the bottom
// of the screen; at 82 degrees the board sits in the upper half and the tray above the banner, from the
// first 9 x 9 level to a full 21 x 21 board.
inline constexpr float kCameraPitch = 82.0f;

}  // namespace cubefill
