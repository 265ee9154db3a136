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

// The same name from a context of a detached canvas, lost again at once so the browser frees it.
EM_JS(char*, DetachedRendererName, (), {
    var name = "";
    try {
        var gl = document.createElement("canvas").getContext("webgl2");
        if (gl) {
            var info = gl.getExtension("WEBGL_debug_renderer_info");
            name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
            var lose = gl.getExtension("WEBGL_lose_context");
            if (lose) lose.loseContext();
        }
    } catch (e) {
        name = "";
    }
    var size = lengthBytesUTF8(name) + 1;
    var text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});
// clang-format on

std::string TakeText(char* text) {
    std::string name = text ? text : "";
    std::free(text);
    return name;
}

}  // namespace

std::string RendererName() {
    return TakeText(UnmaskedRendererName());
}

std::string ProbeRendererName() {
    return TakeText(DetachedRendererName());
}

}  // namespace engine
