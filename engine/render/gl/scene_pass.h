#pragma once

// The GL drawing of the 3D scene: a camera's instanced mesh batches, its particles and trails, and the
// shadow casters into the light's depth map. It decides nothing: what to draw and where comes in.

#include <GLES3/gl3.h>

#include <cstddef>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <vector>

#include "engine/render/effect_geometry.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gpu_cache.h"
#include "engine/render/pixel_rect.h"
#include "engine/render/render_queue.h"
#include "engine/render/render_stats.h"

namespace engine {
class Camera;
class World;
struct RenderSettings;
}  // namespace engine

namespace engine::gl {

// Cameras and the light project depth to 0..1 (GLM_FORCE_DEPTH_ZERO_TO_ONE); OpenGL ES clips z to
// -w..w and has no clip-control switch, so z' = 2z - w maps one onto the other. The depth buffer then
// holds the 0..1 depth, which the shadow lookup compares against directly.
glm::mat4 ZeroToOneToGl();

// What a camera pass's mesh programs read besides the settings.
struct CameraUniforms {
    glm::mat4 viewProjection{1.0f}, lightViewProjection{1.0f};
    float normalOffset = 0, shadowTexel = 0, shadowStrength = 0;
    glm::vec3 lightDirection{0, -1, 0}, lightColor{0.0f}, eye{0.0f};
};

// One camera's pass as it is to be drawn.
struct CameraDraw {
    const Camera* camera = nullptr;
    const RenderQueue* queue = nullptr;
    CameraUniforms uniforms;
    bool shadows = false;               // the shadow map holds this frame's casters
    GLuint shadowTexture = 0;           // bound for the pass
    GLuint target = 0;                  // the framebuffer drawn into
    glm::ivec2 size{1};                 // its viewport
    const PixelRect* region = nullptr;  // only these pixels (under a scissor); null: all of them
};

class ScenePass {
  public:
    // The settings are read as each pass draws (shadow taps, softness, ambient light, specular).
    explicit ScenePass(const RenderSettings& settings) : settings_(settings) {}
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    // Makes the shared buffers; the programs are built when first drawn with (compiling costs start-up
    // time, many screens have no particles, and a frame builds only the mesh variants it draws with).
    void Init();
    void Release();

    // The shadow program, built on first use; false (with an error line, once) when it does not build.
    bool ShadowProgramReady();
    // Depth alone, with the polygon offset against shadow acne: every caster's instances into the bound
    // framebuffer (models: the casters' matrices in batch order).
    void DrawCasters(const std::vector<ShadowBatch>& casters, const std::vector<glm::mat4>& models,
                     const glm::mat4& lightViewProjection, GpuCache& cache, RenderStats& stats);
    // Clears as the camera says, then opaque batches, particles and trails, transparent batches.
    void DrawCamera(World& world, const CameraDraw& draw, GpuCache& cache, RenderStats& stats);

  private:
    struct MeshVariant {
        Program program;
        bool failed = false;
        uint64_t cameraSerial = 0;  // the camera pass its camera uniforms were last set for
    };
    struct EffectDraw {
        float depth = 0.0f;
        bool additive = false;
        GLuint texture = 0;  // 0: the soft round dot (particles) or plain (trails)
        int shape = 0;
        size_t firstIndex = 0;
        size_t indexCount = 0;
    };

    bool EnsureProgram(Program& program, bool& failed, const char* name, const char* vertex,
                       const char* fragment);
    // Makes the mesh variant for a batch current, built and with this camera pass's uniforms; false when
    // it does not build.
    bool UseMeshVariant(bool lit, bool textured, bool shadows);
    void DrawBatches(const std::vector<Batch>& batches, bool transparent, bool shadowsOn, GpuCache& cache,
                     RenderStats& stats);
    void DrawEffects(World& world, const Camera& camera, const glm::mat4& viewProjection, GpuCache& cache,
                     RenderStats& stats);
    void BindInstances(size_t firstInstance, bool withColor);

    const RenderSettings& settings_;
    // Mesh programs by variant (lit, textured, shadows, taps), built when first drawn with. Variants are
    // separate programs rather than branches on uniforms because a software rasteriser runs every side of
    // a branch under a mask: an unlit or unshadowed part must not pay for lighting or shadow taps.
    std::map<int, MeshVariant> meshVariants_;
    CameraUniforms uniforms_;
    uint64_t cameraSerial_ = 0;
    Program shadow_, effect_;
    bool shadowFailed_ = false, effectFailed_ = false;
    GLuint instanceVbo_ = 0;
    GLuint effectVao_ = 0, effectVbo_ = 0, effectIbo_ = 0;
    std::vector<InstanceData> instanceScratch_;
    EffectGeometry effectScratch_;
    std::vector<EffectDraw> effectDraws_;
};

}  // namespace engine::gl
