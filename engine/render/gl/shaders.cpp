/*
 * Holds the GLSL text for meshes, the shadow map, effects and UI, and builds the per-variant
 * source of the mesh pair. The vertex and fragment bodies of one mesh program need the same flags,
 * because the values handed between the stages exist only under them. Model matrix columns sit at
 * locations 3 to 6 in both the mesh and the shadow vertex shader, so one instance layout can feed
 * both.
 */
#include "engine/render/gl/shaders.h"

#include <string>

namespace engine::gl::shaders {

// Both mesh shaders are compiled per variant with LIT, TEXTURED and SHADOWS defined as 0 or 1 and
// SHADOW_TAPS as 9, 4 or 1 (see MeshVariantSource): a software rasteriser runs every side of a branch
// under a mask, so what a variant does not need must not be in its code at all.
const char* const kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
#if TEXTURED
out vec2 vUv;
#endif
#if LIT
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vWorldPos;
out vec3 vNormal;
#if SHADOWS
out vec3 vShadowPos;
#endif
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
#if LIT
    // The cofactor matrix turns normals correctly under non-uniform scale (inverse transpose up to a
    // factor); the determinant's sign keeps them outward under mirroring.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vec3 n = cof * aNormal * sign(dot(m[0], cof[0]));
    n = normalize(n);
    vWorldPos = world.xyz;
    vNormal = n;
#if SHADOWS
    vec4 s = uLightViewProjection * vec4(world.xyz + n * uNormalOffset, 1.0);
    vShadowPos = vec3(s.xy * 0.5 + 0.5, s.z);
#endif
#endif
#if TEXTURED
    vUv = vec2(aUv.x, 1.0 - aUv.y);
#endif
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Normals are flipped on back faces, so both sides of a surface are lit. uLightDirection points
// away from the light and is used without normalising, so it must arrive with unit length. Shadow
// dims only diffuse and specular light; ambient stays, blending from ground at n.y = -1 to sky at
// n.y = 1. Surfaces turned away from the light skip the shadow lookup, and points outside the map
// count as lit. The small depth bias in Tap keeps surfaces from shadowing themselves. At softness
// 1.5, four taps sit 1.125 texels off centre on each axis, and the outer ones of nine 1.5.
const char* const kMeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec4 vColor;
out vec4 fragColor;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if LIT
in vec3 vWorldPos;
in vec3 vNormal;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform float uSpecular;
uniform float uShininess;
#if SHADOWS
in vec3 vShadowPos;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uShadowSoftness;
uniform float uShadowStrength;

float Tap(vec2 offset) {
    return texture(uShadowMap, vec3(vShadowPos.xy + offset, vShadowPos.z - 0.0005));
}

float ShadowLight() {
    vec3 p = vShadowPos;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float step = uShadowTexel * uShadowSoftness;
#if SHADOW_TAPS == 1
    // One hardware 2 x 2 comparison: the cheapest, edges a texel or two wide.
    return Tap(vec2(0.0));
#elif SHADOW_TAPS == 4
    // 2 x 2 taps of the hardware 2 x 2 comparison, spread to cover about what the 3 x 3 taps cover.
    float d = step * 0.75;
    return (Tap(vec2(-d, -d)) + Tap(vec2(d, -d)) + Tap(vec2(-d, d)) + Tap(vec2(d, d))) * 0.25;
#else
    // 3 x 3 taps of the hardware 2 x 2 comparison: a soft edge several texels wide.
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += Tap(vec2(float(x), float(y)) * step);
    return lit / 9.0;
#endif
}
#endif
#endif

void main() {
    vec4 albedo = vColor;
#if TEXTURED
    albedo *= texture(uTexture, vUv);
#endif
#if LIT
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec3 l = -uLightDirection;
    float diffuse = max(dot(n, l), 0.0);
#if SHADOWS
    float shadow = diffuse > 0.0 ? mix(1.0, ShadowLight(), uShadowStrength) : 1.0;
#else
    float shadow = 1.0;
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 v = normalize(uCameraPosition - vWorldPos);
    vec3 h = normalize(l + v);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), uShininess) * uSpecular : 0.0;
    vec3 rgb = albedo.rgb * (ambient + uLightColor * diffuse * shadow) + uLightColor * specular * shadow;
    fragColor = vec4(rgb, albedo.a);
#else
    fragColor = albedo;
#endif
}
)";

std::string MeshVariantSource(const char* body, bool lit, bool textured, bool shadows, int shadowTaps) {
    // GLSL ES wants the version directive on the first line, so it is put here, ahead of the
    // defines, and the bodies carry none.
    std::string source = "#version 300 es\n";
    // The flags are written as 0 or 1 and not left out when off, since the bodies test their
    // values with #if.
    source += "#define LIT " + std::to_string(lit ? 1 : 0) + "\n";
    source += "#define TEXTURED " + std::to_string(textured ? 1 : 0) + "\n";
    // Shadows need the lit inputs, so an unlit variant gets 0 whatever the caller passed.
    source += "#define SHADOWS " + std::to_string(lit && shadows ? 1 : 0) + "\n";
    // A count such as 2 becomes 9, the case the fragment body handles in its #else branch.
    source +=
        "#define SHADOW_TAPS " + std::to_string(shadowTaps == 1 || shadowTaps == 4 ? shadowTaps : 9) + "\n";
    return source + body;
}

// Positions go in without the normal offset; the mesh vertex shader applies that when it looks the
// map up.
const char* const kShadowVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written by the rasteriser itself, so no colour output is needed.
const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// There is no model matrix: vertices must already be in world space, with quads turned to the
// camera before upload.
const char* const kEffectVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// For the dot, d is 0 at the centre of the quad and 1 at the middle of an edge. Alpha is full up
// to 0.55, half at 0.775 and gone from 1.0, so the corners vanish. Discarding nearly clear pixels
// keeps them from touching the colour or depth buffer.
const char* const kEffectFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform int uShape;  // 0 plain, 1 soft round dot, 2 texture
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uShape == 1) {
        float d = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.55, 1.0, d);
    } else if (uShape == 2) {
        c *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

// Positions share the unit of uScreenSize and count from the bottom-left corner: on an 800 x 600
// screen, (0, 0) maps to (-1, -1) and (400, 300) to the centre.
const char* const kUiVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Glyph coverage is read from the red channel and scales alpha only, so the text colour comes from
// the vertices. Unlike in the mesh and effect shaders, v is not flipped here.
const char* const kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform int uMode;  // 0 colour, 1 RGBA texture, 2 alpha texture (glyphs)
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uMode == 1) c *= texture(uTexture, vUv);
    else if (uMode == 2) c.a *= texture(uTexture, vUv).r;
    fragColor = c;
}
)";

}  // namespace engine::gl::shaders
