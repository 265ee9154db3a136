#pragma once

#include <string>

namespace engine {

// The name of what rasterises the current GL context ("llvmpipe (LLVM 15.0.6, 256 bits)", "SwiftShader
// Device (Subzero)", a GPU's name). In a browser GL_RENDERER only says "WebKit WebGL": the real name
// comes from the WEBGL_debug_renderer_info extension, where the browser offers it.
std::string RendererName();

#ifdef __EMSCRIPTEN__
// The browser's renderer name without the game's canvas: read from a throwaway WebGL 2 context on a
// canvas of its own, released at once. Empty when the browser has no WebGL 2 (or hides the name).
std::string ProbeRendererName();
#endif

}  // namespace engine
