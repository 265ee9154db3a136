/*
 * Asks the current GL context for GL_RENDERER, null becoming an empty string.
 */
#include <GLES3/gl3.h>

#include "engine/platform/renderer_name.h"

namespace engine {

std::string RendererName() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

}  // namespace engine
