#pragma once

#include <string>

// GLSL ES 3.00 sources of the renderer's programs. Attribute locations are fixed (see renderer.cpp).
namespace engine::gl::shaders {

// Meshes, instanced: lit (Lambert, soft specular, hemisphere ambient, PCF shadows) or unlit. Bodies
// without a #version line: MeshVariantSource makes the source of one variant.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The source of one mesh variant: lit or unlit, with or without a texture, receiving shadows or not
// (lit only), with 9, 4 or 1 shadow taps.
std::string MeshVariantSource(const char* body, bool lit, bool textured, bool shadows, int shadowTaps);
// Depth only, instanced: the shadow map.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// Camera-facing particles and trails.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;
// Screen-space UI: plain colour, RGBA sprite or alpha-only glyph atlas.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::gl::shaders
