#pragma once

namespace cubefill {

// The hall's "ZS_beijing" mesh: part 0 the back wall, part 1 the floor in front of it, in the hall's
// space (the booth hangs in front of the wall at z 14). Registered under this name with the meshes.
inline constexpr const char* kHallMesh = "zs_hall";

// Registers the hall mesh; safe to call again.
void RegisterHallMesh();

}  // namespace cubefill
