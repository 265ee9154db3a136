#include "engine/render/gl/renderer.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/gl/frame_targets.h"
#include "engine/render/gl/gpu_cache.h"
#include "engine/render/gl/scene_pass.h"
#include "engine/render/gl/shadow_map.h"
#include "engine/render/gl/ui_pass.h"
#include "engine/render/kept_frame.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/render_queue.h"
#include "engine/render/scene_changes.h"
#include "engine/render/shadow_fit.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"

namespace engine {
namespace {

// Live particles over more of the screen than this are drawn as a moving view (see PlanFrame).
constexpr long kMostParticleScreenPercent = 30;

// Taken while the program's statics are set up, just after the dynamic loader is done: the start the
// first frame's log line counts from.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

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

// What a frame draws, decided before any of it is drawn.
struct FramePlan {
    glm::ivec2 screen{1};
    // By depth, as AllActive orders them; cameras with a target of their own are not drawn here.
    std::vector<Camera*> cameras;
    const Light* light = nullptr;
    bool keep = false;       // the picture is kept between frames (a window without multisampling)
    uint64_t signature = 0;  // of what the camera passes draw from but the mesh renderers; 0: unknown
    SceneComparison scene;
    // One camera: a second one's pass would draw over the first's changed pixels only where they
    // changed for it too, which the partial pass cannot tell.
    bool partial = false;  // the camera pass may draw only the pixels the changes touch
    bool scaled = false;   // the view moves: drawn at motion resolution, then scaled up
    glm::ivec2 drawSize{1};
    bool uiPrepared = false;
};

}  // namespace

struct Renderer::Impl {
    Window* window = nullptr;
    bool ready = false;
    RenderSettings settings;
    RenderStats stats;
    gl::GpuCache cache;
    gl::UiPass ui;
    gl::ScenePass scene{settings};
    gl::ShadowMap shadowMap;
    // The picture kept between frames: what it was drawn from, and the buffers it is kept in.
    KeptFrame kept;
    gl::FrameTargets targets;
    RenderQueue queue;
    GLuint target = 0;  // where the camera passes draw
    World* lastWorld = nullptr;
    bool unpresented = false;
    bool presentedOnce = false;
    bool settingsTouched = false;
    // Set when a frame was handed to the driver; waited on before the next one is drawn, so a
    // rasteriser that works behind the caller (software, offscreen) never has more than one frame
    // queued and memory stays flat.
    GLsync frameFence = nullptr;
    int64_t frames = 0;
    int64_t skippedFrames = 0;
    int64_t heldFrames = 0;
    uint64_t drawnHash = 0;  // World::VisualHash of the frame shown

    bool Init();
    void Release();
    void WaitForLastFrame();
    // The window's pixels as they are.
    Image8 ReadWindow() const;
    void EnsureShadowMap(int size);
    // A hash of what every camera pass draws from but the mesh renderers (which are compared one by
    // one); 0 when it cannot be known (live trails), which never matches.
    uint64_t SceneSignature(World& world, const std::vector<Camera*>& cameras, const Light* light,
                            glm::ivec2 screen) const;

    // mayReuse: the cameras' kept picture may stand in for their passes when nothing they see changed.
    // mayScale: a frame whose view moves may be drawn at RenderSettings::motionResolution.
    // mayHold: a frame that changed only the UI, by less than a visible step, may be left undrawn.
    // False when it was (nothing drawn, nothing to show).
    bool DrawWorld(World& world, bool mayReuse, bool mayScale = false, bool mayHold = false);
    // The decisions: what the frame draws. False when it is left undrawn (a UI held back).
    bool PlanFrame(World& world, bool mayReuse, bool mayScale, bool mayHold, FramePlan& plan);
    // The cameras' passes as planned; returns where the scene differs from the kept one.
    PixelRect DrawScene(World& world, const FramePlan& plan);
    // The kept scene and the UI over it, where either changed, into the window.
    void Compose(World& world, const FramePlan& plan, const PixelRect& sceneChanged);
    // changes: what changed since the kept picture, to draw only the pixels they touch when the camera
    // pass allows it; null to draw it all. Returns the pixels it drew when only some; none when all.
    std::optional<PixelRect> DrawCamera(World& world, Camera& camera, const Light* light, glm::ivec2 screen,
                                        const SceneChanges* changes);
};

bool Renderer::Impl::Init() {
    // Only the UI program is compiled here; the others when first drawn with.
    if (!ui.Init()) return false;
    scene.Init();
    EnsureShadowMap(settings.shadowMapSize);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        Log::Error("GL error " + std::to_string(error) + " while setting up the renderer", "Renderer");
        return false;
    }
    return true;
}

void Renderer::Impl::EnsureShadowMap(int size) {
    if (shadowMap.Ensure(size)) return;
    Log::Error("the shadow map framebuffer is incomplete; shadows are off", "Renderer");
    settings.shadows = false;
}

void Renderer::Impl::Release() {
    WaitForLastFrame();
    cache.Release();
    ui.Release();
    scene.Release();
    targets.Release();
    kept.Reset();
    shadowMap.Release();
}

std::optional<PixelRect> Renderer::Impl::DrawCamera(World& world, Camera& camera, const Light* light,
                                                    glm::ivec2 screen, const SceneChanges* changes) {
    queue.Build(world, &camera);
    stats.culled += queue.culledCount;

    ShadowProjection sp;
    if (light && light->shadows && settings.shadows && !queue.shadowCasters.empty() &&
        scene.ShadowProgramReady()) {
        EnsureShadowMap(settings.shadowMapSize);
        const Bounds seen =
            VisibleReceivers(queue.receiverBounds, camera.ProjectionMatrix() * camera.ViewMatrix());
        sp = SteadyShadow(kept.KeptShadow(), light->Direction(), seen, queue.casterBounds, shadowMap.Size());
    }
    const glm::mat4 viewProjection = gl::ZeroToOneToGl() * camera.ProjectionMatrix() * camera.ViewMatrix();
    const glm::vec3 lightDirection = light ? light->Direction() : glm::vec3(0, -1, 0);
    const std::optional<PixelRect> region = kept.CameraRegion(
        queue, sp, lightDirection, settings.shadowSoftness, viewProjection, screen, changes);
    if (sp.valid) shadowMap.Update(sp, queue.shadowCasters, changes, frames, scene, cache, stats, target);

    if (region) {
        stats.partialRedraw = true;
        stats.redrawnPixels += static_cast<size_t>(region->Area());
        if (region->Empty()) return region;
    } else {
        stats.redrawnPixels += static_cast<size_t>(screen.x) * static_cast<size_t>(screen.y);
    }
    gl::CameraDraw draw;
    draw.camera = &camera;
    draw.queue = &queue;
    draw.shadows = sp.valid;
    draw.shadowTexture = shadowMap.Texture();
    draw.target = target;
    draw.size = screen;
    draw.region = region ? &*region : nullptr;
    gl::CameraUniforms& u = draw.uniforms;
    u.viewProjection = viewProjection;
    u.lightViewProjection = sp.viewProjection;
    u.normalOffset = sp.valid ? sp.texelWorldSize * 1.5f : 0.0f;
    u.shadowTexel = 1.0f / static_cast<float>(std::max(shadowMap.Size(), 1));
    u.shadowStrength = light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f;
    u.lightDirection = lightDirection;
    u.lightColor = light ? glm::vec3(light->color) * std::max(light->intensity, 0.0f) : glm::vec3(0.0f);
    u.eye = camera.GetNode()->Position();
    scene.DrawCamera(world, draw, cache, stats);
    return region;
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

Image8 Renderer::Impl::ReadWindow() const {
    const glm::ivec2 size = window->DrawableSize();
    if (size.x <= 0 || size.y <= 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return ImageFromFramebuffer(pixels.data(), size.x, size.y);
}

bool Renderer::Impl::PlanFrame(World& world, bool mayReuse, bool mayScale, bool mayHold, FramePlan& plan) {
    glm::ivec2 screen =
        window ? window->DrawableSize() : glm::ivec2(world.GetScreen().width, world.GetScreen().height);
    plan.screen = screen = glm::max(screen, glm::ivec2(1));
    plan.cameras = Camera::AllActive(world);
    std::erase_if(plan.cameras, [](const Camera* c) { return c->HasTargetSize(); });
    for (const Light* l : world.Registry().List<Light>())
        if (l->IsActiveAndEnabled()) {
            plan.light = l;
            break;
        }

    // The cameras' picture is kept where a plain copy can put it back (a multisampled window cannot
    // take a blit from a single-sampled one).
    bool remade = false;
    plan.keep = window && window->MsaaSamples() == 0 && targets.EnsureScene(screen, remade);
    if (remade) kept.Forget();
    plan.signature = plan.keep ? SceneSignature(world, plan.cameras, plan.light, screen) : 0;
    kept.Gather(world, plan.keep);
    // Particles over much of the screen (a burst of confetti) are a moving view, drawn smaller: a
    // partial pass over most of the screen at full resolution costs more than the whole at a lower one.
    const std::vector<Bounds>& particles = kept.ParticleBoxes();
    if (plan.signature != 0 && !particles.empty() && !plan.cameras.empty()) {
        const Camera& camera = *plan.cameras.front();
        const glm::mat4 viewProjection =
            gl::ZeroToOneToGl() * camera.ProjectionMatrix() * camera.ViewMatrix();
        const std::optional<PixelRect> area = ChangedPixels(particles, viewProjection, screen);
        if (plan.cameras.size() != 1 || !area ||
            area->Area() * 100 > static_cast<long>(screen.x) * screen.y * kMostParticleScreenPercent)
            plan.signature = 0;
    }
    plan.scene = kept.Compare(plan.keep, plan.signature, mayReuse);
    // Only the UI changed: how far from the picture shown, and how fast it goes.
    if (plan.scene.reuse && kept.ComposedValid() && settings.visibleStep > 0.0f) {
        ui.Prepare(world, screen, cache);
        plan.uiPrepared = true;
        const UiHold hold = DecideUiHold(ui.StepsFromShown(), ui.StepsFromLast(), settings.visibleStep,
                                         world.GetClock().UnscaledDeltaTime(), mayHold);
        if (hold.nextVisibleChange) world.NextVisibleChangeIn(*hold.nextVisibleChange);
        if (hold.hold) {
            ui.Hold();
            kept.SetUiHeld(true);
            world.KeepAnimating();  // the change may stop: the next frame then draws it exactly
            return false;
        }
    }
    kept.SetUiHeld(false);
    const bool moving = kept.Moving(plan.keep, plan.signature);
    plan.drawSize = screen;
    if (mayScale && moving && settings.motionResolution > 0.0f && settings.motionResolution < 1.0f) {
        plan.drawSize =
            glm::max(glm::ivec2(glm::vec2(screen) * settings.motionResolution + 0.5f), glm::ivec2(1));
        plan.scaled = targets.EnsureMotion(plan.drawSize);
        if (!plan.scaled) plan.drawSize = screen;
    }
    plan.partial = plan.scene.sameView && settings.partialRedraw && plan.cameras.size() == 1;
    return true;
}

PixelRect Renderer::Impl::DrawScene(World& world, const FramePlan& plan) {
    const glm::ivec2 screen = plan.screen;
    target = plan.keep ? targets.Scene() : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, screen.x, screen.y);
    if (plan.cameras.empty()) {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Where this frame's scene differs from the kept one: nowhere, some pixels, or everywhere.
    PixelRect sceneChanged;
    if (plan.scene.reuse) {
        stats.sceneReused = true;
        shadowMap.Contents().Stood(frames);  // nothing changed: the map still holds this frame's casters
    } else if (plan.scaled) {
        sceneChanged = PixelRect{0, 0, screen.x, screen.y};
        target = targets.Motion();
        for (Camera* camera : plan.cameras) DrawCamera(world, *camera, plan.light, plan.drawSize, nullptr);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.Motion());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets.Scene());
        glBlitFramebuffer(0, 0, plan.drawSize.x, plan.drawSize.y, 0, 0, screen.x, screen.y,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        target = targets.Scene();
        stats.sceneScale = settings.motionResolution;
        stats.redrawnPixels = static_cast<size_t>(plan.drawSize.x) * static_cast<size_t>(plan.drawSize.y);
        kept.SceneDrawn(plan.signature, false);
    } else {
        sceneChanged = PixelRect{0, 0, screen.x, screen.y};
        for (Camera* camera : plan.cameras) {
            const std::optional<PixelRect> region =
                DrawCamera(world, *camera, plan.light, screen, plan.partial ? &kept.Changes() : nullptr);
            if (plan.cameras.size() == 1 && region) sceneChanged = *region;
        }
        kept.SceneDrawn(plan.signature, plan.keep && plan.signature != 0);
    }
    if (!plan.scene.reuse) kept.SetScaled(plan.scaled);
    kept.Advance();
    stats.cameras = static_cast<int>(plan.cameras.size());
    return sceneChanged;
}

void Renderer::Impl::Compose(World& world, const FramePlan& plan, const PixelRect& sceneChanged) {
    const glm::ivec2 screen = plan.screen;
    if (!plan.uiPrepared) ui.Prepare(world, screen, cache);
    if (!plan.keep) {
        ui.Draw(screen, cache, stats);
        return;
    }
    // Composed again where the scene or the UI changed: the kept scene copied in, the UI over it.
    const PixelRect whole{0, 0, screen.x, screen.y};
    const PixelRect recompose = kept.Recompose(whole, sceneChanged, ui.Changed(), settings.partialRedraw);
    const GLuint composed = targets.Composed();
    glDisable(GL_SCISSOR_TEST);
    if (!recompose.Empty()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.Scene());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, composed);
        glBlitFramebuffer(recompose.x0, recompose.y0, recompose.x1, recompose.y1, recompose.x0, recompose.y0,
                          recompose.x1, recompose.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, composed);
        glViewport(0, 0, screen.x, screen.y);
        ui.Draw(screen, cache, stats, recompose == whole ? nullptr : &recompose);
    }
    stats.composedPixels = static_cast<size_t>(recompose.Area());
    kept.Composed();
    glDisable(GL_SCISSOR_TEST);
    if (!targets.ComposeInWindow()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, composed);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, screen.x, screen.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target = 0;
}

bool Renderer::Impl::DrawWorld(World& world, bool mayReuse, bool mayScale, bool mayHold) {
    WaitForLastFrame();
    const RenderStats shownStats = stats;
    stats = RenderStats{};
    lastWorld = &world;
    FramePlan plan;
    if (!PlanFrame(world, mayReuse, mayScale, mayHold, plan)) {
        stats = shownStats;
        ++heldFrames;
        return false;
    }
    const PixelRect sceneChanged = DrawScene(world, plan);
    Compose(world, plan, sceneChanged);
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
    impl_->targets.SetComposeInWindow(BackBufferKept(window));
    Log::Info(impl_->targets.ComposeInWindow()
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
                       impl_->lastWorld != &world || impl_->kept.Scaled();
    const uint64_t hash = world.VisualHash();
    if (!asked && hash == impl_->drawnHash && !impl_->kept.UiHeld()) {
        ++impl_->skippedFrames;
        impl_->kept.Stood();  // a frame that stood still ends a motion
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
    if (impl_->kept.Scaled()) world.KeepRunning();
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
    return impl_->ReadWindow();
}

Image8 Renderer::CaptureShownFrame() {
    if (!impl_->ready || !impl_->targets.ComposeInWindow()) return {};
    impl_->WaitForLastFrame();
    return impl_->ReadWindow();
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
