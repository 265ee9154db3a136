#include "board/drag_cube.h"

void DragCube::ChangeChild(const std::vector<BlockItem*>&, bool) {}
void DragCube::SetSize(float) {}
