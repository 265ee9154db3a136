#include "engine/render/gl/renderer.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gpu_cache.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/gl/ui_pass.h"
#include "engine/render/light.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_queue.h"
#include "engine/render/scene_changes.h"
#include "engine/render/shadow_fit.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"

namespace engine {
namespace {

// Live particles over more of the screen than this are drawn as a moving view (see DrawWorld).
constexpr long kMostParticleScreenPercent = 30;

// Taken while the program's statics are set up, just after the dynamic loader is done: the start the
// first frame's log line counts from.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// Said to the world when nothing on screen moves: the loop's longest sleep bounds it.
constexpr double kNoVisibleChange = 3600.0;

// Cameras and the light project depth to 0..1 (GLM_FORCE_DEPTH_ZERO_TO_ONE); OpenGL ES clips z to
// -w..w and has no clip-control switch, so z' = 2z - w maps one onto the other. The depth buffer then
// holds the 0..1 depth, which the shadow lookup compares against directly.
glm::mat4 ZeroToOneToGl() {
    glm::mat4 m(1.0f);
    m[2][2] = 2.0f;
    m[3][2] = -1.0f;
    return m;
}

// The order batches draw in: where two parts meet at the same depth the later one shows, so a frame
// drawn only in part must keep the order of the frame it builds on.
struct BatchOrder {
    const MeshData* mesh = nullptr;
    uint32_t submesh = 0;
    ShaderKind shader = ShaderKind::Standard;
    const Sprite* texture = nullptr;
    bool receiveShadows = false;
    bool operator==(const BatchOrder&) const = default;
};

void OrderOf(const std::vector<Batch>& batches, std::vector<BatchOrder>& order) {
    order.clear();
    for (const Batch& b : batches)
        order.push_back({b.mesh.get(), b.submesh, b.shader, b.texture, b.receiveShadows});
}

struct EffectDraw {
    float depth = 0.0f;
    bool additive = false;
    GLuint texture = 0;  // 0: the soft round dot (particles) or plain (trails)
    int shape = 0;
    size_t firstIndex = 0;
    size_t indexCount = 0;
};

// Whether what is drawn into the window's back buffer is still there after the frame is shown: an
// offscreen pbuffer (showing it does nothing) or an EGL window surface that preserves its buffer.
bool BackBufferKept(const Window& window) {
    if (window.IsOffscreen()) return true;
#ifdef __EMSCRIPTEN__
    return false;  // a WebGL canvas is cleared for every frame the page shows; EGL there has no attributes
#endif
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
    EGLint behaviour = 0;
    if (!eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour)) return false;
    if (behaviour == EGL_BUFFER_PRESERVED) return true;
    // Asked for where the surface's configuration allows it.
    EGLint configId = 0, found = 0, surfaceType = 0;
    EGLConfig config = nullptr;
    if (!eglQuerySurface(display, surface, EGL_CONFIG_ID, &configId)) return false;
    const EGLint query[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    if (!eglChooseConfig(display, query, &config, 1, &found) || found < 1 ||
        !eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaceType) ||
        !(surfaceType & EGL_SWAP_BEHAVIOR_PRESERVED_BIT))
        return false;
    return eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) &&
           eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) &&
           behaviour == EGL_BUFFER_PRESERVED;
}

}  // namespace

struct Renderer::Impl {
    Window* window = nullptr;
    bool ready = false;
    // Mesh programs by variant (MeshVariantKey), built when first drawn with. cameraSerial marks which
    // camera pass a variant's camera uniforms were last set for.
    struct MeshVariant {
        gl::Program program;
        bool failed = false;
        uint64_t cameraSerial = 0;
    };
    std::map<int, MeshVariant> meshVariants;
    struct CameraUniforms {
        glm::mat4 viewProjection{1.0f}, lightViewProjection{1.0f};
        float normalOffset = 0, shadowTexel = 0, shadowStrength = 0;
        glm::vec3 lightDirection{0, -1, 0}, lightColor{0.0f}, eye{0.0f};
    } cameraUniforms;
    uint64_t cameraSerial = 0;
    gl::Program shadow, effect;
    bool shadowProgramFailed = false, effectProgramFailed = false;
    gl::UiPass ui;
    gl::GpuCache cache;
    GLuint instanceVbo = 0;
    GLuint effectVao = 0, effectVbo = 0, effectIbo = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    RenderQueue queue;
    // What the shadow map holds: redrawn only when the light's view or a caster changed.
    struct ShadowKey {
        glm::mat4 viewProjection{0.0f};
        // Held, not just compared: a mesh freed and another made at its address must not match.
        std::vector<std::pair<std::shared_ptr<const MeshData>, size_t>> meshes;
        std::vector<glm::mat4> models;
        bool valid = false;
        int64_t frame = -1;  // the frame that drew or reused it
    } shadowKey;
    std::vector<InstanceData> instanceScratch;
    std::vector<glm::mat4> modelScratch;
    EffectGeometry effectScratch;
    std::vector<EffectDraw> effectDraws;
    RenderSettings settings;
    RenderStats stats;
    World* lastWorld = nullptr;
    bool unpresented = false;
    bool presentedOnce = false;
    bool settingsTouched = false;
    // Set when a frame was handed to the driver; waited on before the next one is drawn, so a
    // rasteriser that works behind the caller (software, offscreen) never has more than one frame
    // queued and memory stays flat.
    GLsync frameFence = nullptr;
    // The cameras' picture kept between frames (windows without multisampling): while nothing the
    // cameras see changed, a frame copies it and draws only the UI over it.
    GLuint target = 0;  // where the camera passes draw: 0 or sceneFbo
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    // The whole last picture, UI included: a frame composes again (kept scene, then the UI) only the
    // pixels where the scene or the UI changed, and copies the rest as it was.
    // Where a window's back buffer keeps its pixels, it holds that picture itself: no copy of the
    // whole screen each frame (on a software rasteriser that copy costs more than a small change).
    GLuint composedFbo = 0, composedColor = 0;
    bool composedValid = false;
    bool composeInWindow = false;
    // The cameras' picture drawn smaller while the view moves, then scaled up into sceneFbo.
    GLuint motionFbo = 0, motionColor = 0, motionDepth = 0;
    glm::ivec2 motionSize{0};
    bool motionFailed = false;
    // The kept picture was drawn smaller and scaled up: it stands in for no later frame, and the next
    // frame is drawn whether or not anything asks for it (at full resolution once nothing moves).
    bool sceneScaled = false;
    bool viewMovedBefore = false;  // the last frame drawn was in another view than the one before it
    glm::ivec2 sceneSize{0};
    bool sceneFailed = false;
    bool sceneValid = false;
    uint64_t sceneSignature = 0;
    // What the kept picture was drawn from, to draw only what a frame changes: the mesh renderers as
    // drawn (and this frame's, swapped in after), the light's projection, the batch order, the lowest
    // receiver.
    std::vector<DrawnState> drawn, drawnNow;
    SceneChanges changes;
    // Where live particles were drawn in the kept picture, and are this frame: they change as mesh
    // renderers do (no shadows), so a few sparks redraw only their own corner of the screen.
    std::vector<Bounds> effectBounds, effectBoundsNow;
    ShadowProjection keptShadow;
    std::vector<BatchOrder> keptOpaqueOrder, keptTransparentOrder, orderScratch;
    float keptFloorY = 0.0f;
    int64_t frames = 0;
    int64_t skippedFrames = 0;
    int64_t heldFrames = 0;
    // The last frame's UI was held back (less than a visible step from the picture shown): a frame in
    // which nothing changes any more draws it exactly.
    bool uiHeld = false;
    uint64_t drawnHash = 0;  // World::VisualHash of the frame shown

    void WaitForLastFrame();
    bool EnsureSceneTarget(glm::ivec2 size);
    bool EnsureMotionTarget(glm::ivec2 size);
    // A hash of what every camera pass draws from but the mesh renderers (which are compared one by
    // one); 0 when it cannot be known (live particles or trails), which never matches.
    uint64_t SceneSignature(World& world, const std::vector<Camera*>& cameras, const Light* light,
                            glm::ivec2 screen) const;

    bool Init();
    void Release();
    bool EnsureProgram(gl::Program& program, bool& failed, const char* name, const char* vertex,
                       const char* fragment);
    // Makes the mesh variant for a batch current, built and with this camera pass's uniforms; false when
    // it does not build.
    bool UseMeshVariant(bool lit, bool textured, bool shadows);
    bool EnsureShadowMap(int size);
    // mayReuse: the cameras' kept picture may stand in for their passes when nothing they see changed.
    // mayScale: a frame whose view moves may be drawn at RenderSettings::motionResolution.
    // mayHold: a frame that changed only the UI, by less than a visible step, may be left undrawn.
    // False when it was (nothing drawn, nothing to show).
    bool DrawWorld(World& world, bool mayReuse, bool mayScale = false, bool mayHold = false);
    // changes: what changed since the kept picture, to draw only the pixels they touch when the camera
    // pass allows it; null to draw it all.
    // Returns the pixels it drew when only some; none when it drew them all.
    std::optional<PixelRect> DrawCamera(World& world, Camera& camera, const Light* light, glm::ivec2 screen,
                                        const SceneChanges* changes);
    // changes: what changed since the last frame, to draw the map again only where changed casters
    // fall when it holds the last frame's casters from the same light view; null to draw it all.
    void ShadowPass(const ShadowProjection& sp, const SceneChanges* changes);
    void DrawBatches(const std::vector<Batch>& batches, bool transparent, bool shadowsOn);
    void DrawEffects(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void BindInstances(size_t firstInstance, bool withColor);
};

bool Renderer::Impl::Init() {
    using namespace gl::shaders;
    // The shadow and effect programs are built when first drawn with: compiling costs start-up time,
    // and many screens have no particles.
    // The mesh programs too: a frame builds the variants it draws with.
    if (!ui.Init()) return false;

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &effectVao);
    glGenBuffers(1, &effectVbo);
    glGenBuffers(1, &effectIbo);
    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo);
    const auto stride = static_cast<GLsizei>(sizeof(EffectVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, color)));
    glBindVertexArray(0);
    if (!EnsureShadowMap(settings.shadowMapSize)) return false;
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        Log::Error("GL error " + std::to_string(error) + " while setting up the renderer", "Renderer");
        return false;
    }
    return true;
}

bool Renderer::Impl::EnsureProgram(gl::Program& program, bool& failed, const char* name, const char* vertex,
                                   const char* fragment) {
    if (program.Valid()) return true;
    if (failed) return false;
    if (!program.Build(name, vertex, fragment)) {
        failed = true;
        Log::Error(std::string("the ") + name + " program did not build; what it draws is left out",
                   "Renderer");
        return false;
    }
    if (&program == &effect) {
        program.Use();
        glUniform1i(program.Uniform("uTexture"), 0);
    }
    return true;
}

bool Renderer::Impl::EnsureShadowMap(int size) {
    size = std::clamp(size, 256, 8192);
    if (shadowTexture && size == shadowSize) return true;
    if (!shadowTexture) glGenTextures(1, &shadowTexture);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowKey.valid = false;
    if (!complete) {
        Log::Error("the shadow map framebuffer is incomplete; shadows are off", "Renderer");
        settings.shadows = false;
    }
    shadowSize = size;
    return true;
}

void Renderer::Impl::Release() {
    WaitForLastFrame();
    cache.Release();
    ui.Release();
    for (auto& [key, variant] : meshVariants) variant.program.Release();
    meshVariants.clear();
    shadow.Release();
    effect.Release();
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (effectVbo) glDeleteBuffers(1, &effectVbo);
    if (effectIbo) glDeleteBuffers(1, &effectIbo);
    if (effectVao) glDeleteVertexArrays(1, &effectVao);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    if (composedFbo) glDeleteFramebuffers(1, &composedFbo);
    if (composedColor) glDeleteRenderbuffers(1, &composedColor);
    sceneFbo = sceneColor = sceneDepth = composedFbo = composedColor = 0;
    if (motionFbo) glDeleteFramebuffers(1, &motionFbo);
    if (motionColor) glDeleteRenderbuffers(1, &motionColor);
    if (motionDepth) glDeleteRenderbuffers(1, &motionDepth);
    motionFbo = motionColor = motionDepth = 0;
    motionSize = glm::ivec2(0);
    sceneScaled = false;
    viewMovedBefore = false;
    composedValid = false;
    sceneSize = glm::ivec2(0);
    sceneValid = false;
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    instanceVbo = effectVbo = effectIbo = effectVao = shadowFbo = shadowTexture = 0;
    shadowSize = 0;
    shadowKey = ShadowKey{};
}

void Renderer::Impl::BindInstances(size_t firstInstance, bool withColor) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t stride = withColor ? sizeof(InstanceData) : sizeof(glm::mat4);
    const size_t base = firstInstance * stride;
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(gl::kModel0 + i, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
    if (withColor) {
        glVertexAttribPointer(gl::kInstanceColor, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
    } else {
        // The shadow program reads no colour; keep the attribute inside the buffer all the same.
        glVertexAttribPointer(gl::kInstanceColor, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base));
    }
}

void Renderer::Impl::ShadowPass(const ShadowProjection& sp, const SceneChanges* changes) {
    const bool lastFrames = shadowKey.valid && shadowKey.frame + 1 == frames;
    shadowKey.frame = frames;
    modelScratch.clear();
    for (const ShadowBatch& b : queue.shadowCasters)
        modelScratch.insert(modelScratch.end(), b.models.begin(), b.models.end());
    std::vector<std::pair<std::shared_ptr<const MeshData>, size_t>> meshes;
    meshes.reserve(queue.shadowCasters.size());
    for (const ShadowBatch& b : queue.shadowCasters) meshes.emplace_back(b.mesh, b.models.size());
    if (shadowKey.valid && shadowKey.viewProjection == sp.viewProjection && shadowKey.meshes == meshes &&
        shadowKey.models == modelScratch) {
        stats.shadowMapReused = true;  // a still scene: the map already holds this picture
        return;
    }
    // Depth alone, the nearest surface winning whatever the draw order: drawing every caster again
    // inside the texels the changed ones covered before or cover now gives the map a full pass would.
    std::optional<PixelRect> region;
    if (changes && lastFrames && shadowKey.viewProjection == sp.viewProjection) {
        region = ChangedPixels(changes->changedCasters, sp.viewProjection, glm::ivec2(shadowSize));
        if (region && region->Area() * 10 > static_cast<long>(shadowSize) * shadowSize * 7) region.reset();
    }
    shadowKey.viewProjection = sp.viewProjection;
    shadowKey.meshes = std::move(meshes);
    shadowKey.models = modelScratch;
    shadowKey.valid = true;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    if (region) {
        stats.shadowMapTexels = static_cast<size_t>(region->Area());
        if (region->Empty()) {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(region->x0, region->y0, region->x1 - region->x0, region->y1 - region->y0);
    } else {
        stats.shadowMapTexels = static_cast<size_t>(shadowSize) * static_cast<size_t>(shadowSize);
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (modelScratch.empty()) {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(modelScratch.size() * sizeof(glm::mat4)),
                 modelScratch.data(), GL_STREAM_DRAW);
    shadow.Use();
    glm::mat4 vp = ZeroToOneToGl() * sp.viewProjection;
    glUniformMatrix4fv(shadow.Uniform("uViewProjection"), 1, GL_FALSE, &vp[0][0]);
    size_t first = 0;
    for (const ShadowBatch& b : queue.shadowCasters) {
        const gl::GpuMesh& g = cache.Mesh(b.mesh);
        glBindVertexArray(g.vao);
        BindInstances(first, false);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->indices.size()), GL_UNSIGNED_INT,
                                nullptr, static_cast<GLsizei>(b.models.size()));
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        first += b.models.size();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

void Renderer::Impl::DrawBatches(const std::vector<Batch>& batches, bool transparent, bool shadowsOn) {
    if (batches.empty()) return;
    instanceScratch.clear();
    for (const Batch& b : batches)
        instanceScratch.insert(instanceScratch.end(), b.instances.begin(), b.instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceScratch.size() * sizeof(InstanceData)),
                 instanceScratch.data(), GL_STREAM_DRAW);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    size_t first = 0;
    for (const Batch& b : batches) {
        const size_t instances = b.instances.size();
        if (!UseMeshVariant(b.shader != ShaderKind::Unlit, b.texture != nullptr,
                            shadowsOn && b.receiveShadows)) {
            first += instances;
            continue;
        }
        const gl::GpuMesh& g = cache.Mesh(b.mesh);
        const Submesh& part = b.mesh->submeshes[b.submesh];
        glBindVertexArray(g.vao);
        BindInstances(first, true);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, b.texture ? cache.SpriteTexture(b.texture) : cache.White());
        glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<size_t>(part.indexStart) * sizeof(uint32_t)),
            static_cast<GLsizei>(b.instances.size()));
        ++stats.drawCalls;
        ++stats.meshDrawCalls;
        stats.instances += b.instances.size();
        stats.triangles += static_cast<size_t>(part.indexCount / 3) * b.instances.size();
        first += b.instances.size();
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

bool Renderer::Impl::UseMeshVariant(bool lit, bool textured, bool shadows) {
    shadows = lit && shadows;
    const int taps = settings.shadowTaps == 1 || settings.shadowTaps == 4 ? settings.shadowTaps : 9;
    const int key = (lit ? 1 : 0) | (textured ? 2 : 0) | (shadows ? 4 : 0) | (taps << 3);
    MeshVariant& v = meshVariants[key];
    if (v.failed) return false;
    if (!v.program.Valid()) {
        const std::string name = std::string("mesh (") + (lit ? "lit" : "unlit") +
                                 (textured ? ", textured" : "") +
                                 (shadows ? ", shadows x" + std::to_string(taps) : "") + ")";
        const std::string vertex =
            gl::shaders::MeshVariantSource(gl::shaders::kMeshVertex, lit, textured, shadows, taps);
        const std::string fragment =
            gl::shaders::MeshVariantSource(gl::shaders::kMeshFragment, lit, textured, shadows, taps);
        if (!v.program.Build(name, vertex.c_str(), fragment.c_str())) {
            v.failed = true;
            Log::Error("the " + name + " program did not build; what it draws is left out", "Renderer");
            return false;
        }
        v.program.Use();
        glUniform1i(v.program.Uniform("uTexture"), 0);
        glUniform1i(v.program.Uniform("uShadowMap"), 1);
    }
    v.program.Use();
    if (v.cameraSerial == cameraSerial) return true;
    v.cameraSerial = cameraSerial;
    gl::Program& p = v.program;
    const CameraUniforms& u = cameraUniforms;
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, &u.viewProjection[0][0]);
    if (!lit) return true;
    glUniformMatrix4fv(p.Uniform("uLightViewProjection"), 1, GL_FALSE, &u.lightViewProjection[0][0]);
    glUniform1f(p.Uniform("uNormalOffset"), u.normalOffset);
    glUniform1f(p.Uniform("uShadowTexel"), u.shadowTexel);
    glUniform1f(p.Uniform("uShadowSoftness"), settings.shadowSoftness);
    glUniform1f(p.Uniform("uShadowStrength"), u.shadowStrength);
    glUniform3fv(p.Uniform("uLightDirection"), 1, &u.lightDirection[0]);
    glUniform3fv(p.Uniform("uLightColor"), 1, &u.lightColor[0]);
    glUniform3fv(p.Uniform("uAmbientSky"), 1, &settings.ambientSky[0]);
    glUniform3fv(p.Uniform("uAmbientGround"), 1, &settings.ambientGround[0]);
    glUniform3fv(p.Uniform("uCameraPosition"), 1, &u.eye[0]);
    glUniform1f(p.Uniform("uSpecular"), settings.specular);
    glUniform1f(p.Uniform("uShininess"), std::max(settings.shininess, 1.0f));
    return true;
}

void Renderer::Impl::DrawEffects(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    effectScratch.Clear();
    effectDraws.clear();
    const Node* eye = camera.GetNode();
    EffectView view{eye->Position(), eye->Right(), eye->Up()};
    glm::mat4 toView = camera.ViewMatrix();
    auto add = [&](const Node* node, bool additive, GLuint texture, int shape, auto&& build) {
        size_t before = effectScratch.indices.size();
        build();
        if (effectScratch.indices.size() == before) return;
        EffectDraw d;
        d.depth = (toView * glm::vec4(node->Position(), 1.0f)).z;
        d.additive = additive;
        d.texture = texture;
        d.shape = shape;
        d.firstIndex = before;
        d.indexCount = effectScratch.indices.size() - before;
        effectDraws.push_back(d);
    };
    for (ParticleSystem* ps : world.Registry().List<ParticleSystem>()) {
        if (!ps->IsActiveAndEnabled() || ps->ParticleCount() == 0) continue;
        const Sprite* sprite = ps->texture.Get();
        add(ps->GetNode(), ps->additive, sprite ? cache.SpriteTexture(sprite) : 0, sprite ? 2 : 1,
            [&] { ps->BuildGeometry(view, effectScratch); });
    }
    for (TrailRenderer* tr : world.Registry().List<TrailRenderer>()) {
        if (!tr->IsActiveAndEnabled()) continue;
        add(tr->GetNode(), tr->additive, 0, 0, [&] { tr->BuildGeometry(view, effectScratch); });
    }
    if (effectDraws.empty() || !EnsureProgram(effect, effectProgramFailed, "effect",
                                              gl::shaders::kEffectVertex, gl::shaders::kEffectFragment))
        return;
    std::stable_sort(effectDraws.begin(), effectDraws.end(),
                     [](const EffectDraw& a, const EffectDraw& b) { return a.depth > b.depth; });

    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(effectScratch.vertices.size() * sizeof(EffectVertex)),
                 effectScratch.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(effectScratch.indices.size() * sizeof(uint32_t)),
                 effectScratch.indices.data(), GL_STREAM_DRAW);
    effect.Use();
    glUniformMatrix4fv(effect.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    GLint shape = effect.Uniform("uShape");
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    for (const EffectDraw& d : effectDraws) {
        if (d.additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(shape, d.shape);
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : cache.White());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(d.firstIndex * sizeof(uint32_t)));
        ++stats.drawCalls;
        ++stats.effectDrawCalls;
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

std::optional<PixelRect> Renderer::Impl::DrawCamera(World& world, Camera& camera, const Light* light,
                                                    glm::ivec2 screen, const SceneChanges* changes) {
    queue.Build(world, &camera);
    stats.culled += queue.culledCount;

    ShadowProjection sp;
    if (light && light->shadows && settings.shadows && !queue.shadowCasters.empty() &&
        EnsureProgram(shadow, shadowProgramFailed, "shadow", gl::shaders::kShadowVertex,
                      gl::shaders::kShadowFragment)) {
        EnsureShadowMap(settings.shadowMapSize);
        const Bounds seen =
            VisibleReceivers(queue.receiverBounds, camera.ProjectionMatrix() * camera.ViewMatrix());
        sp = SteadyShadow(keptShadow, light->Direction(), seen, queue.casterBounds, shadowSize);
    }
    const glm::mat4 viewProjection = ZeroToOneToGl() * camera.ProjectionMatrix() * camera.ViewMatrix();
    const float floorY = queue.receiverBounds.empty ? 0.0f : queue.receiverBounds.min.y;

    // Only the changed pixels are drawn when everything else on screen comes out as in the kept
    // picture: the same light projection (else every shadow edge shifts) and the same batch order.
    std::optional<PixelRect> region;
    if (changes) {
        bool same =
            sp.valid == keptShadow.valid && (!sp.valid || sp.viewProjection == keptShadow.viewProjection);
        OrderOf(queue.opaque, orderScratch);
        same = same && orderScratch == keptOpaqueOrder;
        OrderOf(queue.transparent, orderScratch);
        same = same && orderScratch == keptTransparentOrder;
        if (same) {
            ShadowReach reach;
            reach.direction = light ? light->Direction() : glm::vec3(0, -1, 0);
            reach.floorY = std::min(floorY, keptFloorY);
            reach.margin = (std::max(settings.shadowSoftness, 0.0f) + 3.0f) * sp.texelWorldSize;
            region = ChangedPixels(*changes, viewProjection, screen, sp.valid ? &reach : nullptr);
            // Most of the screen: drawing it all costs about the same.
            if (region && region->Area() * 10 > static_cast<long>(screen.x) * screen.y * 7) region.reset();
        }
    }
    keptShadow = sp;
    keptFloorY = floorY;
    OrderOf(queue.opaque, keptOpaqueOrder);
    OrderOf(queue.transparent, keptTransparentOrder);
    if (sp.valid) ShadowPass(sp, changes);

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, screen.x, screen.y);
    if (region) {
        stats.partialRedraw = true;
        stats.redrawnPixels += static_cast<size_t>(region->Area());
        if (region->Empty()) return region;
        glEnable(GL_SCISSOR_TEST);
        glScissor(region->x0, region->y0, region->x1 - region->x0, region->y1 - region->y0);
    } else {
        stats.redrawnPixels += static_cast<size_t>(screen.x) * static_cast<size_t>(screen.y);
        glDisable(GL_SCISSOR_TEST);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::Color) {
        const glm::vec4& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    CameraUniforms& u = cameraUniforms;
    u.viewProjection = viewProjection;
    u.lightViewProjection = sp.viewProjection;
    u.normalOffset = sp.valid ? sp.texelWorldSize * 1.5f : 0.0f;
    u.shadowTexel = 1.0f / static_cast<float>(std::max(shadowSize, 1));
    u.shadowStrength = light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f;
    u.lightDirection = light ? light->Direction() : glm::vec3(0, -1, 0);
    u.lightColor = light ? glm::vec3(light->color) * std::max(light->intensity, 0.0f) : glm::vec3(0.0f);
    u.eye = camera.GetNode()->Position();
    ++cameraSerial;  // every variant gets this pass's uniforms on its first use in it
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);

    DrawBatches(queue.opaque, false, sp.valid);
    DrawEffects(world, camera, viewProjection);
    DrawBatches(queue.transparent, true, sp.valid);
    glDisable(GL_SCISSOR_TEST);
    return region;
}

bool Renderer::Impl::EnsureSceneTarget(glm::ivec2 size) {
    if (sceneFailed) return false;
    if (sceneFbo && size == sceneSize) return true;
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A window that keeps its pixels holds the composed picture itself: no buffer of a screen's size for it.
    if (!composeInWindow) {
        if (!composedFbo) {
            glGenFramebuffers(1, &composedFbo);
            glGenRenderbuffers(1, &composedColor);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, composedColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, composedFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, composedColor);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneSize = size;
    sceneValid = false;
    composedValid = false;
    if (!complete) {
        Log::Warning("the scene framebuffer is incomplete; every frame draws the cameras again", "Renderer");
        sceneFailed = true;
    }
    return complete;
}

bool Renderer::Impl::EnsureMotionTarget(glm::ivec2 size) {
    if (motionFailed) return false;
    if (motionFbo && size == motionSize) return true;
    if (!motionFbo) {
        glGenFramebuffers(1, &motionFbo);
        glGenRenderbuffers(1, &motionColor);
        glGenRenderbuffers(1, &motionDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, motionColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, motionDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, motionFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, motionColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, motionDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    motionSize = size;
    if (!complete) {
        Log::Warning("the motion framebuffer is incomplete; moving frames are drawn at full resolution",
                     "Renderer");
        motionFailed = true;
    }
    return complete;
}

uint64_t Renderer::Impl::SceneSignature(World& world, const std::vector<Camera*>& cameras, const Light* light,
                                        glm::ivec2 screen) const {
    for (const TrailRenderer* tr : world.Registry().List<TrailRenderer>())
        if (tr->IsActiveAndEnabled() && tr->PointCount() > 0) return 0;
    VisualHasher h;
    h.Add(screen);
    const RenderSettings& r = settings;
    h.Add(r.ambientSky).Add(r.ambientGround).Add(r.shadows).Add(r.shadowMapSize).Add(r.shadowSoftness);
    h.Add(r.shadowTaps).Add(r.specular).Add(r.shininess);
    for (const Camera* c : cameras) h.Add(c).Add(c->GetNode()->LocalToWorld()).Add(c->VisualHash());
    if (light) h.Add(light).Add(light->GetNode()->LocalToWorld()).Add(light->VisualHash());
    h.Add(cameras.size());
    const uint64_t value = h.Value();
    return value ? value : 1;
}

void Renderer::Impl::WaitForLastFrame() {
    if (!frameFence) return;
#ifndef __EMSCRIPTEN__
    // Flushing with the wait: the fence must reach the driver or the wait could never end. (WebGL allows
    // no waiting timeout, and the browser paces its frames itself.)
    glClientWaitSync(frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
#endif
    glDeleteSync(frameFence);
    frameFence = nullptr;
}

bool Renderer::Impl::DrawWorld(World& world, bool mayReuse, bool mayScale, bool mayHold) {
    WaitForLastFrame();
    const RenderStats shownStats = stats;
    stats = RenderStats{};
    lastWorld = &world;
    glm::ivec2 screen =
        window ? window->DrawableSize() : glm::ivec2(world.GetScreen().width, world.GetScreen().height);
    screen = glm::max(screen, glm::ivec2(1));

    // By depth, as AllActive orders them; cameras with a target of their own are not drawn here.
    std::vector<Camera*> cameras = Camera::AllActive(world);
    std::erase_if(cameras, [](const Camera* c) { return c->HasTargetSize(); });
    const Light* light = nullptr;
    for (const Light* l : world.Registry().List<Light>())
        if (l->IsActiveAndEnabled()) {
            light = l;
            break;
        }

    // The cameras' picture is kept where a plain copy can put it back (a multisampled window cannot
    // take a blit from a single-sampled one).
    const bool keep = window && window->MsaaSamples() == 0 && EnsureSceneTarget(screen);
    uint64_t signature = keep ? SceneSignature(world, cameras, light, screen) : 0;
    effectBoundsNow.clear();
    if (keep)
        for (const ParticleSystem* ps : world.Registry().List<ParticleSystem>()) {
            Bounds b;
            if (ps->IsActiveAndEnabled() && ps->WorldBox(b.min, b.max)) {
                b.empty = false;
                effectBoundsNow.push_back(b);
            }
        }
    // Particles over much of the screen (a burst of confetti) are a moving view, drawn smaller: a
    // partial pass over most of the screen at full resolution costs more than the whole at a lower one.
    if (signature != 0 && !effectBoundsNow.empty() && !cameras.empty()) {
        const Camera& camera = *cameras.front();
        const glm::mat4 viewProjection = ZeroToOneToGl() * camera.ProjectionMatrix() * camera.ViewMatrix();
        const std::optional<PixelRect> area = ChangedPixels(effectBoundsNow, viewProjection, screen);
        if (cameras.size() != 1 || !area ||
            area->Area() * 100 > static_cast<long>(screen.x) * screen.y * kMostParticleScreenPercent)
            signature = 0;
    }
    if (keep)
        CollectDrawnStates(world, drawnNow);
    else
        drawnNow.clear();
    // The same cameras, light and settings as the kept picture: the mesh renderers tell what changed.
    const bool sameView = mayReuse && keep && sceneValid && signature != 0 && signature == sceneSignature;
    if (sameView) {
        DiffDrawnStates(drawn, drawnNow, changes);
        changes.changed.insert(changes.changed.end(), effectBounds.begin(), effectBounds.end());
        changes.changed.insert(changes.changed.end(), effectBoundsNow.begin(), effectBoundsNow.end());
    }
    effectBounds.swap(effectBoundsNow);
    const bool reuse = sameView && !changes.Any();
    // Only the UI changed: how far from the picture shown, and how fast it goes.
    bool prepared = false;
    if (reuse && composedValid && settings.visibleStep > 0.0f) {
        ui.Prepare(world, screen, cache);
        prepared = true;
        const float steps = ui.StepsFromShown(), lastSteps = ui.StepsFromLast();
        const bool hold = mayHold && steps < settings.visibleStep;
        // When the next visible step is due at the pace of the last frame (none when the UI stood).
        const double dt = world.GetClock().UnscaledDeltaTime();
        const double left = settings.visibleStep - (hold ? steps : 0.0f);
        if (lastSteps == 0.0f)
            world.NextVisibleChangeIn(kNoVisibleChange);
        else if (std::isfinite(lastSteps) && dt > 0.0)
            world.NextVisibleChangeIn(left * dt / lastSteps);
        if (hold) {
            ui.Hold();
            uiHeld = true;
            stats = shownStats;
            ++heldFrames;
            world.KeepAnimating();  // the change may stop: the next frame then draws it exactly
            return false;
        }
    }
    uiHeld = false;
    // The view moved since the last frame (or cannot be known to have stood: live trails), and it
    // moved in the last frame too: drawn smaller. A view that changes once (a colour
    // set) is drawn at full resolution as before; in a motion, the first frame in the same view as the
    // last is drawn in full at full resolution, and the kept picture serves again from then on.
    const bool viewMoved = keep && (signature == 0 || signature != sceneSignature);
    const bool moving = viewMoved && viewMovedBefore;
    viewMovedBefore = viewMoved;
    bool scaled = false;
    glm::ivec2 drawSize = screen;
    if (mayScale && moving && settings.motionResolution > 0.0f && settings.motionResolution < 1.0f) {
        drawSize = glm::max(glm::ivec2(glm::vec2(screen) * settings.motionResolution + 0.5f), glm::ivec2(1));
        scaled = EnsureMotionTarget(drawSize);
        if (!scaled) drawSize = screen;
    }
    // One camera: a second one's pass would draw over the first's changed pixels only where they
    // changed for it too, which the partial pass cannot tell.
    const bool partial = sameView && settings.partialRedraw && cameras.size() == 1;
    target = keep ? sceneFbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, screen.x, screen.y);
    if (cameras.empty()) {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const PixelRect whole{0, 0, screen.x, screen.y};
    // Where this frame's scene differs from the kept one: nowhere, some pixels, or everywhere.
    PixelRect sceneChanged;
    if (reuse) {
        stats.sceneReused = true;
        // Nothing changed: the shadow map still holds this frame's casters.
        if (shadowKey.frame + 1 == frames) shadowKey.frame = frames;
    } else if (scaled) {
        sceneChanged = whole;
        target = motionFbo;
        for (Camera* camera : cameras) DrawCamera(world, *camera, light, drawSize, nullptr);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, motionFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
        glBlitFramebuffer(0, 0, drawSize.x, drawSize.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        target = sceneFbo;
        stats.sceneScale = settings.motionResolution;
        stats.redrawnPixels = static_cast<size_t>(drawSize.x) * static_cast<size_t>(drawSize.y);
        sceneSignature = signature;
        sceneValid = false;
    } else {
        sceneChanged = whole;
        for (Camera* camera : cameras) {
            std::optional<PixelRect> region =
                DrawCamera(world, *camera, light, screen, partial ? &changes : nullptr);
            if (cameras.size() == 1 && region) sceneChanged = *region;
        }
        sceneSignature = signature;
        sceneValid = keep && signature != 0;
    }
    if (!reuse) sceneScaled = scaled;
    drawn.swap(drawnNow);
    stats.cameras = static_cast<int>(cameras.size());

    if (!prepared) ui.Prepare(world, screen, cache);
    if (keep) {
        // Composed again where the scene or the UI changed: the kept scene copied in, the UI over it.
        PixelRect recompose = whole;
        if (composedValid && sceneValid && settings.partialRedraw) {
            recompose = sceneChanged;
            recompose.Add(ui.Changed());
        }
        const GLuint composed = composeInWindow ? 0 : composedFbo;
        glDisable(GL_SCISSOR_TEST);
        if (!recompose.Empty()) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, composed);
            glBlitFramebuffer(recompose.x0, recompose.y0, recompose.x1, recompose.y1, recompose.x0,
                              recompose.y0, recompose.x1, recompose.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, composed);
            glViewport(0, 0, screen.x, screen.y);
            ui.Draw(screen, cache, stats, recompose == whole ? nullptr : &recompose);
        }
        stats.composedPixels = static_cast<size_t>(recompose.Area());
        composedValid = true;
        glDisable(GL_SCISSOR_TEST);
        if (!composeInWindow) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, composedFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, screen.x, screen.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target = 0;
    } else {
        ui.Draw(screen, cache, stats);
    }
    if (++frames % 120 == 0) cache.Purge();
    unpresented = true;
    return true;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    // GL objects die with the context; freeing them here would need it current, which a window closed
    // first no longer is.
}

bool Renderer::Init(Window& window) {
    if (impl_->ready) return true;
    if (!window.IsOpen()) {
        Log::Error("the renderer needs an open window", "Renderer");
        return false;
    }
    impl_->window = &window;
    // On a software rasteriser every shadow tap is CPU work on every lit pixel.
    if (window.SoftwareRendered()) impl_->settings.shadowTaps = 4;
    // There a full frame's cost is its pixels: while the view moves, a quarter of them.
    if (window.SoftwareRendered()) impl_->settings.motionResolution = 0.5f;
    impl_->ready = impl_->Init();
    impl_->composeInWindow = BackBufferKept(window);
    Log::Info(impl_->composeInWindow
                  ? "the window keeps its picture between frames: frames are composed in it"
                  : "the window's picture is copied in whole every frame",
              "Renderer");
    if (!impl_->ready) Log::Error("the renderer could not start", "Renderer");
    return impl_->ready;
}

bool Renderer::Ready() const {
    return impl_->ready;
}

void Renderer::Shutdown() {
    if (!impl_->ready) return;
    Log::Info("drew " + std::to_string(impl_->frames) + " frames, left " +
                  std::to_string(impl_->skippedFrames) + " unchanged ones alone",
              "Renderer");
    impl_->Release();
    impl_->ready = false;
}

void Renderer::Tick(World& world) {
    // The picture on screen is still this world's and nothing in it changed, through a setter or a
    // public field: drawing it again would show the same pixels.
    // A picture drawn smaller while the view moved is followed by a frame in any case: at full
    // resolution once nothing moves.
    // A UI held back by less than a visible step is drawn exactly once it changes no more.
    const bool asked = world.RedrawRequested() || impl_->settingsTouched || !impl_->presentedOnce ||
                       impl_->lastWorld != &world || impl_->sceneScaled;
    const uint64_t hash = world.VisualHash();
    if (!asked && hash == impl_->drawnHash && !impl_->uiHeld) {
        ++impl_->skippedFrames;
        impl_->viewMovedBefore = false;  // a frame that stood still ends a motion
        world.NextVisibleChangeIn(kNoVisibleChange);
        return;
    }
    // A field changed behind the setters' backs: what changed it may go on doing so.
    if (!asked && hash != impl_->drawnHash) world.KeepRunning();
    const bool settle = !asked && hash == impl_->drawnHash;  // the held UI, drawn as it stands
    // Held back only over this world's picture as shown, with the same settings.
    const bool mayHold =
        !settle && !impl_->settingsTouched && impl_->presentedOnce && impl_->lastWorld == &world;
    impl_->drawnHash = hash;
    impl_->settingsTouched = false;
    if (impl_->ready && !impl_->DrawWorld(world, true, true, mayHold)) {
        ++impl_->skippedFrames;
        return;
    }
    if (impl_->sceneScaled) world.KeepRunning();
    Present();
}

void Renderer::Draw(World& world) {
    if (!impl_->ready) return;
    impl_->DrawWorld(world, false);
}

void Renderer::Present() {
    if (!impl_->ready || !impl_->window) return;
    impl_->window->SwapBuffers();
    impl_->unpresented = false;
    static bool firstFrameLogged = false;  // of the process, not of each renderer
    if (!firstFrameLogged) {
        firstFrameLogged = true;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart)
                .count();
        Log::Info("first frame shown " + std::to_string(static_cast<int>(ms + 0.5)) + " ms after start",
                  "Renderer");
    }
    impl_->presentedOnce = true;
    impl_->frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

Image8 Renderer::CaptureFrame() {
    if (!impl_->ready) return {};
    if (!impl_->unpresented && impl_->lastWorld) impl_->DrawWorld(*impl_->lastWorld, true);
    glm::ivec2 size = impl_->window->DrawableSize();
    if (size.x <= 0 || size.y <= 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return ImageFromFramebuffer(pixels.data(), size.x, size.y);
}

Image8 Renderer::CaptureShownFrame() {
    if (!impl_->ready || !impl_->composeInWindow) return {};
    impl_->WaitForLastFrame();
    glm::ivec2 size = impl_->window->DrawableSize();
    if (size.x <= 0 || size.y <= 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return ImageFromFramebuffer(pixels.data(), size.x, size.y);
}

bool Renderer::SaveScreenshot(const std::string& pngPath) {
    if (!impl_->ready) {
        Log::Error("screenshot '" + pngPath + "' not taken: the renderer is not running", "Renderer");
        return false;
    }
    return WritePng(CaptureFrame(), pngPath);
}

int64_t Renderer::FramesDrawn() const {
    return impl_->frames;
}

int64_t Renderer::FramesSkipped() const {
    return impl_->skippedFrames;
}

int64_t Renderer::FramesHeld() const {
    return impl_->heldFrames;
}

const RenderStats& Renderer::Stats() const {
    return impl_->stats;
}

RenderSettings& Renderer::Settings() {
    // Handed out to be changed: the next frame draws whatever the world says.
    impl_->settingsTouched = true;
    return impl_->settings;
}

}  // namespace engine
