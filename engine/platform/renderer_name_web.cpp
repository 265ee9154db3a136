#include <emscripten.h>

#include <cstdlib>

#include "engine/platform/renderer_name.h"

namespace engine {
namespace {

// The unmasked renderer of emscripten's current WebGL context, or GL_RENDERER when the browser hides it.
// clang-format off (JavaScript)
EM_JS(char*, UnmaskedRendererName, (), {
    var gl = typeof GLctx != "undefined" ? GLctx : null;
    var name = "";
    if (gl) {
        var info = gl.getExtension("WEBGL_debug_renderer_info");
        name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
    }
    var size = lengthBytesUTF8(name) + 1;
    var text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});
// clang-format on

}  // namespace

std::string RendererName() {
    char* text = UnmaskedRendererName();
    std::string name = text ? text : "";
    std::free(text);
    return name;
}

}  // namespace engine
