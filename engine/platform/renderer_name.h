#pragma once

#include <string>

namespace engine {

// The name of what rasterises the current GL context ("llvmpipe (LLVM 15.0.6, 256 bits)", "SwiftShader
// Device (Subzero)", a GPU's name). In a browser GL_RENDERER only says "WebKit WebGL": the real name
// comes from the WEBGL_debug_renderer_info extension, where the browser offers it.
std::string RendererName();

}  // namespace engine
