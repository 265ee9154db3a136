#pragma once

// GLSL ES 3.00 sources of the renderer's programs. Attribute locations are fixed (see renderer.cpp).
namespace engine::gl::shaders {

// Meshes, instanced: lit (Lambert, soft specular, hemisphere ambient, PCF shadows) or unlit.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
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
