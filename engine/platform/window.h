#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class World;
class SdlEventTranslator;

struct WindowOptions {
    std::string title = "cubefill";
    // In SDL window coordinates; the drawable may be larger on high-DPI screens.
    int width = 540;
    int height = 960;
    bool fullscreen = false;  // desktop-sized borderless
    bool resizable = true;
    // Use SDL's offscreen driver (an EGL pbuffer, no display needed) whatever SDL_VIDEODRIVER says.
    bool offscreen = false;
    // Multisampling for smooth edges: samples per pixel, 0 for none, kAutoMsaa to fit the machine (4 on a
    // GPU; none on a software rasteriser, where 4x costs more than the frame budget). Falls back to none
    // when the context refuses it.
    static constexpr int kAutoMsaa = -1;
    int msaaSamples = kAutoMsaa;
};

// The game's window on SDL2 with an OpenGL ES 3.0 context. Keeps the world's Screen at the drawable size
// and feeds the world's input queue. One window at a time; SDL's video driver, chosen when the first
// window opens, stays loaded until the process ends.
class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a window can be shown: SDL's video starts on a real display driver (or on the offscreen
    // driver when SDL_VIDEODRIVER asks for it by name). On false, reason (when given) says why in one
    // line.
    static bool HasDisplay(std::string* reason = nullptr);

    // The hints SDL reads when its video starts (the X11 driver picks GLX or EGL then, not when the
    // window opens). HasDisplay and Open set them; a program that starts SDL's video itself calls this
    // first, or SDL opens a GLX context of its own and Mesa a second rasteriser with its threads.
    static void SetVideoHints();

    // Opens the window and makes its GL context current; sets world.GetScreen() to the drawable size.
    // False (with one error line in the log, and LastError()) when SDL, the window or the context fails.
    bool Open(World& world, const WindowOptions& options = {});
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    const std::string& LastError() const { return error_; }

    // Drains SDL's queue into the world (input, focus, pause, resize) and applies Screen.keepAwake.
    // Any event asks the world for a redraw. False once the user asked to quit; the caller then ends its
    // loop (and sends the world's quit).
    bool PumpEvents(World& world);
    // Blocks until an event is queued or `seconds` have passed; the event stays queued for PumpEvents.
    void WaitForEvent(double seconds);
    void SwapBuffers();
    // The display's refresh rate in frames a second; 0 when it does not say.
    double RefreshRate() const;
    // Whether GL is drawn by a software rasteriser (llvmpipe, softpipe, swrast) rather than a GPU.
    bool SoftwareRendered() const { return software_; }

    glm::ivec2 DrawableSize() const;
    glm::ivec2 WindowSize() const;
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return fullscreen_; }
    // SDL's video driver in use ("x11", "wayland", "offscreen", ...), empty when closed.
    std::string VideoDriver() const;
    bool IsOffscreen() const { return VideoDriver() == "offscreen"; }
    int MsaaSamples() const { return msaaSamples_; }

    SDL_Window* Handle() const { return window_; }

  private:
    void SyncScreen(World& world);
    bool CreateWindowAndContext(const WindowOptions& options, unsigned flags, int samples);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<SdlEventTranslator> events_;
    bool fullscreen_ = false;
    bool keepAwake_ = false;
    int msaaSamples_ = 0;
    bool software_ = false;
    std::string error_;
};

}  // namespace engine
