#pragma once

namespace cubefill {

// The play area's widest shape, width / height: the game is laid out for a portrait phone, so on a
// screen wider than 9:16 (a tablet, a landscape monitor) the HUD, the panels and the banner keep to a
// centred 9:16 column at full height and the background fills the sides; on taller screens the play
// area is the whole screen. The UI root's layer nodes carry the same figure in their template.
constexpr float kPlayAreaAspect = 9.0f / 16.0f;

}  // namespace cubefill
