#pragma once

#include <SDL2/SDL.h>

#include <glm/glm.hpp>
#include <map>
#include <optional>

#include "engine/input/input.h"

namespace engine {

class World;

// The engine key for an SDL key code; Key::None for keys the engine does not know.
Key KeyFromSdl(SDL_Keycode code);

// Turns SDL events into the world's input queue and application notices. Positions become drawable
// pixels with the origin at the bottom-left. Each gesture is taken once: a finger is a touch and, for
// the first finger down, also the primary pointer, while the mouse events SDL synthesises from touches
// (and touches it synthesises from the mouse) are ignored.
class SdlEventTranslator {
  public:
    enum class Result { Handled, Resized, Quit };

    // The window's size in SDL coordinates and its drawable size in pixels (they differ on high-DPI
    // screens).
    void SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize);
    glm::ivec2 DrawableSize() const { return drawable_; }

    Result Handle(const SDL_Event& event, World& world);

    bool PointerHeld() const { return mouseHeld_ || primaryFinger_.has_value(); }
    int ActiveFingerCount() const { return static_cast<int>(fingers_.size()); }

  private:
    glm::vec2 FromWindow(int x, int y) const;
    glm::vec2 FromNormalized(float x, float y) const;
    void SetPaused(World& world, bool paused);

    glm::ivec2 window_{540, 960};
    glm::ivec2 drawable_{540, 960};
    std::map<SDL_FingerID, int> fingers_;  // SDL finger -> engine finger id
    std::optional<SDL_FingerID> primaryFinger_;
    bool mouseHeld_ = false;
    glm::vec2 lastMouse_{0.0f};
    bool paused_ = false;
};

}  // namespace engine
