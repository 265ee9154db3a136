#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Graphic;
class Node;
class World;

// The graphics under a screen point, front-most first: canvases by sort order (higher in front), and
// within a canvas later siblings and children in front of earlier ones and their parents. Only enabled
// raycast targets on active nodes count, inside every mask above them and not under a canvas group
// that blocks raycasts.
std::vector<Graphic*> RaycastGraphics(World& world, glm::vec2 screen);
// The same into the caller's vector (cleared first); returns the count. Allocates nothing once the
// vector has room.
size_t RaycastGraphics(World& world, glm::vec2 screen, std::vector<Graphic*>& hits);
// The nodes of those graphics, front-most first, each once.
std::vector<Node*> RaycastAll(World& world, glm::vec2 screen);
size_t RaycastAll(World& world, glm::vec2 screen, std::vector<Node*>& nodes);
// The front-most UI node under the point, or null. Allocates nothing: input asks this every frame.
Node* FirstPickNode(World& world, glm::vec2 screen);
// Where the game's primary pointer is: the first touch when a finger is down, else the mouse.
glm::vec2 PrimaryPointerPosition(World& world);
// Whether the primary pointer is over any UI node.
bool IsPointerOverUI(World& world);

}  // namespace engine
