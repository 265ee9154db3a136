#pragma once

namespace cubefill {

// Registers the screens' panel components so their templates can be instantiated.
void RegisterScreenComponents();

}  // namespace cubefill
