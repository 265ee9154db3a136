#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/msaa_choice.h"
#include "engine/platform/renderer_name.h"
#include "engine/platform/sdl_events.h"
#include "engine/scene/world.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds only. LeakSanitizer's bookkeeping of dynamic TLS blocks (gathered by
// intercepting __tls_get_addr) gets corrupted by the TLS of Mesa's dlopen'd drivers on this glibc, and
// its exit-time scan then crashes ("Tracer caught signal 11"), failing a program that drew with GL.
// Without the interception dynamic TLS is simply not a root: that can only add leak reports, never hide
// one, and none appear.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace engine {
namespace {

bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL's video and the GL driver stay loaded from the first window to the end of the process: tearing
// them down and loading them again gains nothing for one window per process, and Mesa's and SDL's
// teardown paths leave allocations behind.
bool StartVideo() {
    static bool started = false;
    if (started) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    started = true;
    return true;
}

}  // namespace

Window::Window() : events_(std::make_unique<SdlEventTranslator>()) {}

Window::~Window() {
    Close();
}

void Window::SetVideoHints() {
    // Each gesture once: a touch is a touch (and the primary pointer), never also a mouse click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // On X11, the GLES context through EGL (its own API) rather than GLX: Mesa then keeps the window's
    // pixels between frames, so the renderer composes a frame in place instead of copying it whole
    // (about a third of a software-rendered still screen's CPU). SDL_VIDEO_X11_FORCE_EGL=0 undoes it.
    // SDL reads it when its video starts: set later, SDL has already made a GLX context to look at the
    // display, and llvmpipe a second rasteriser (25 ms of start-up and a thread per core).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
}

bool Window::HasDisplay(std::string* reason) {
#if defined(__linux__) && !defined(__ANDROID__)
    // Nothing to connect to and no driver asked for: say so without SDL's probing, whose Wayland
    // attempt prints its own complaints on a bare machine.
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER")) {
        if (reason) *reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    SetVideoHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) *reason = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no display server SDL quietly falls back to its offscreen driver; that only counts as a
    // display when it was asked for.
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    bool ok = !IsHeadlessDriver(driver) || (wanted && driver && std::strcmp(wanted, driver) == 0);
    if (!ok && reason) *reason = "no display: only SDL's offscreen video driver is available";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

bool Window::Open(World& world, const WindowOptions& options) {
    if (window_) return true;
    auto fail = [this](const std::string& what) {
        error_ = what + ": " + SDL_GetError();
        Log::Error(error_, "Window");
        return false;
    };
    SetVideoHints();
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (!StartVideo()) return fail("SDL video did not start");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

#ifdef __EMSCRIPTEN__
    // In a page the window is the canvas, which the page sizes (pixels for its box and the device's
    // pixel ratio, capped) and hands on through SDL_SetWindowSize; SDL's own resizing would undo that.
    Uint32 flags = SDL_WINDOW_OPENGL;
#else
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
#endif
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A fullscreen window is made at the desktop's size: where no window manager acts on the fullscreen
    // request (a bare X server) the window would keep its windowed size while SDL reports the desktop's,
    // and every frame would be drawn for a surface larger than the one shown.
    WindowOptions sized = options;
    SDL_DisplayMode desktop;
    if (options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        sized.width = desktop.w;
        sized.height = desktop.h;
    }

#ifdef __EMSCRIPTEN__
    // A canvas keeps its first WebGL context: a second one asked of it comes back as the first, with the
    // first one's multisampling. So the choice is made before the only context, from a throwaway
    // context on a canvas of its own.
    const bool probe = options.msaaSamples == WindowOptions::kAutoMsaa;
    const int samples =
        ChooseMsaaSamples(options.msaaSamples, probe && IsSoftwareRendererName(ProbeRendererName()));
    if (!CreateWindowAndContext(sized, flags, samples) &&
        (samples == 0 || !CreateWindowAndContext(sized, flags, 0)))
        return fail("no OpenGL ES 3.0 window");
#else
    if (options.msaaSamples == WindowOptions::kAutoMsaa) {
        // Whether multisampling is cheap depends on who rasterises, which only a context can tell: open
        // hidden without it, and open again with it on a GPU.
        if (!CreateWindowAndContext(sized, flags | SDL_WINDOW_HIDDEN, 0))
            return fail("no OpenGL ES 3.0 window");
        const int samples = ChooseMsaaSamples(WindowOptions::kAutoMsaa, software_);
        if (samples > 0) {
            SDL_GL_DeleteContext(context_);
            SDL_DestroyWindow(window_);
            context_ = nullptr;
            window_ = nullptr;
            if (!CreateWindowAndContext(sized, flags, samples) && !CreateWindowAndContext(sized, flags, 0))
                return fail("no OpenGL ES 3.0 window");
        } else {
            SDL_ShowWindow(window_);
        }
    } else {
        // Multisampling first, then without: some drivers refuse the multisampled configuration outright.
        const int samples = ChooseMsaaSamples(options.msaaSamples, false);
        if (!CreateWindowAndContext(sized, flags, samples) &&
            (samples == 0 || !CreateWindowAndContext(sized, flags, 0)))
            return fail("no OpenGL ES 3.0 window");
    }
#endif
    SDL_GL_MakeCurrent(window_, context_);
    // Adaptive vsync where the driver has it (a late frame tears instead of waiting a whole refresh).
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    fullscreen_ = options.fullscreen;
    SyncScreen(world);
    // SDL keeps the screen awake by default; follow the world's wish from the start instead.
    keepAwake_ = world.GetScreen().keepAwake;
    if (keepAwake_)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    Log::Info("window " + std::to_string(DrawableSize().x) + " x " + std::to_string(DrawableSize().y) +
                  " on " + VideoDriver() + (software_ ? " (software rasteriser)" : "") +
                  (msaaSamples_ > 0 ? ", " + std::to_string(msaaSamples_) + "x MSAA" : ", no MSAA"),
              "Window");
    return true;
}

bool Window::CreateWindowAndContext(const WindowOptions& options, unsigned flags, int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!window_ || !context_) {
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        context_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // What the context has, not what was asked: a browser picks its own count (or none), and a driver
    // may hand back a config without multisampling. The renderer keeps its own scene target only when
    // the window has none.
    GLint reported = 0;
    glGetIntegerv(GL_SAMPLES, &reported);
    msaaSamples_ = GrantedMsaaSamples(reported);
    if (msaaSamples_ != samples)
        Log::Info("asked for " + std::to_string(samples) + " samples per pixel, the context has " +
                      std::to_string(msaaSamples_),
                  "Window");
    software_ = IsSoftwareRendererName(RendererName());
    return true;
}

void Window::Close() {
    if (!window_) return;
    if (keepAwake_) SDL_EnableScreenSaver();
    keepAwake_ = false;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

void Window::SyncScreen(World& world) {
    if (!window_) return;
    glm::ivec2 drawable = DrawableSize();
    events_->SetSizes(WindowSize(), drawable);
    Screen& screen = world.GetScreen();
    screen.width = drawable.x;
    screen.height = drawable.y;
    float ddpi = 0.0f;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) {
        // SDL reports the DPI of the display in its own coordinates; the drawable may be denser.
        float density = static_cast<float>(drawable.x) / static_cast<float>(std::max(WindowSize().x, 1));
        screen.dpi = ddpi * density;
    }
}

bool Window::PumpEvents(World& world) {
    if (!window_) return false;
    bool keepGoing = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        world.RequestRedraw();
        switch (events_->Handle(event, world)) {
            case SdlEventTranslator::Result::Quit:
                keepGoing = false;
                break;
            case SdlEventTranslator::Result::Resized:
                SyncScreen(world);
                break;
            case SdlEventTranslator::Result::Handled:
                break;
        }
    }
    bool wantAwake = world.GetScreen().keepAwake;
    if (wantAwake != keepAwake_) {
        keepAwake_ = wantAwake;
        if (wantAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    return keepGoing;
}

void Window::WaitForEvent(double seconds) {
    if (!window_) return;
    const int ms = static_cast<int>(std::clamp(seconds, 0.0, 3600.0) * 1000.0 + 0.5);
    SDL_WaitEventTimeout(nullptr, ms);
}

double Window::RefreshRate() const {
    if (!window_) return 0.0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

void Window::SwapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

glm::ivec2 Window::DrawableSize() const {
    if (!window_) return {0, 0};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::WindowSize() const {
    if (!window_) return {0, 0};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Window::SetFullscreen(bool fullscreen) {
    if (!window_ || fullscreen == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = fullscreen;
    else
        Log::Warning(std::string("fullscreen switch refused: ") + SDL_GetError(), "Window");
}

std::string Window::VideoDriver() const {
    const char* driver = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "";
}

}  // namespace engine
