/*
 * Translates SDL events into queued engine input and into pause and focus notices for the world.
 * Handle is the entry point: it converts positions with the sizes last given to SetSizes, tracks
 * which fingers and mouse button are down, and tells the caller whether to quit or to refresh the
 * sizes. The held state carries over from event to event, so a release is matched to its own
 * press.
 */
#include "engine/platform/sdl_events.h"

#include "engine/scene/world.h"

namespace engine {

Key KeyFromSdl(SDL_Keycode code) {
    // SDL's codes for letters and digits are their ASCII values and run in sequence, so an offset
    // is enough: SDLK_c is 2 past SDLK_a and gives 'c'.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>('a' + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>('0' + (code - SDLK_0));
    // Relies on the engine's function keys being consecutive, as SDL's are: F3 is 2 past F1 in
    // both.
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        default:
            return Key::None;
    }
}

void SdlEventTranslator::SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // At least one pixel each way, because FromWindow divides by the window size.
    window_ = glm::max(windowSize, glm::ivec2(1));
    drawable_ = glm::max(drawableSize, glm::ivec2(1));
}

glm::vec2 SdlEventTranslator::FromWindow(int x, int y) const {
    // SDL names the pixel under the cursor; its centre, flipped to a bottom-left origin.
    glm::vec2 scale = glm::vec2(drawable_) / glm::vec2(window_);
    // With a 540 x 960 window and a 1080 x 1920 drawable the scale is 2, so the top-left pixel (0,
    // 0) becomes (1, 1919).
    return {(static_cast<float>(x) + 0.5f) * scale.x,
            static_cast<float>(drawable_.y) - (static_cast<float>(y) + 0.5f) * scale.y};
}

glm::vec2 SdlEventTranslator::FromNormalized(float x, float y) const {
    // SDL gives finger positions as fractions of the window from its top-left corner, so y = 0
    // maps to the full drawable height and y = 1 to 0. No window size is needed.
    return {x * static_cast<float>(drawable_.x), (1.0f - y) * static_cast<float>(drawable_.y)};
}

void SdlEventTranslator::SetPaused(World& world, bool paused) {
    // Several events can report one change, such as minimised and then hidden. Only a real change
    // reaches the world, so it does not get the same pause notice twice in a row.
    if (paused == paused_) return;
    paused_ = paused;
    world.SendApplicationPause(paused);
}

SdlEventTranslator::Result SdlEventTranslator::Handle(const SDL_Event& e, World& world) {
    InputState& input = world.GetInput();
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return Result::Quit;

        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            lastMouse_ = FromWindow(e.button.x, e.button.y);
            // Remembered so that the release, or a loss of focus, can end this press, and so that
            // a finger landing meanwhile does not take over the pointer.
            mouseHeld_ = true;
            input.QueuePointerDown(lastMouse_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            lastMouse_ = FromWindow(e.button.x, e.button.y);
            // The press may already have been ended by a loss of focus; a late release must not
            // queue a second pointer up.
            if (mouseHeld_) input.QueuePointerUp(lastMouse_);
            mouseHeld_ = false;
            break;
        case SDL_MOUSEMOTION:
            // While a finger drives the pointer, mouse motion is dropped so that the pointer does
            // not jump between the two. Otherwise moves are queued even with no button held.
            if (e.motion.which == SDL_TOUCH_MOUSEID || primaryFinger_) break;
            lastMouse_ = FromWindow(e.motion.x, e.motion.y);
            input.QueuePointerMove(lastMouse_);
            break;

        case SDL_FINGERDOWN: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingers_.count(e.tfinger.fingerId)) break;
            // With fingers 0 and 1 down, lifting finger 0 frees its id: the next finger gets 0
            // while the other keeps 1.
            auto taken = [this](int id) {
                for (const auto& entry : fingers_)
                    if (entry.second == id) return true;
                return false;
            };
            int id = 0;  // the lowest free id, as phones number fingers
            while (taken(id)) ++id;
            fingers_[e.tfinger.fingerId] = id;
            glm::vec2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            input.QueueTouchDown(id, p);
            // Other fingers are touches only. When the primary finger lifts, the pointer does not
            // pass to one still down; it waits for the next finger to land.
            if (!primaryFinger_ && !mouseHeld_) {
                primaryFinger_ = e.tfinger.fingerId;
                input.QueuePointerDown(p);
            }
            break;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // A finger whose press was not recorded has no engine id, so its motion is ignored, as
            // is its release below.
            if (it == fingers_.end()) break;
            glm::vec2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            input.QueueTouchMove(it->second, p);
            if (primaryFinger_ == e.tfinger.fingerId) input.QueuePointerMove(p);
            break;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) break;
            glm::vec2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            input.QueueTouchUp(it->second, p);
            // The pointer's release follows the touch's own. Clearing the primary finger lets a
            // later one take the role.
            if (primaryFinger_ == e.tfinger.fingerId) {
                input.QueuePointerUp(p);
                primaryFinger_.reset();
            }
            // Erased last, because the id is read through this iterator above. From here on the id
            // is free for a new finger.
            fingers_.erase(it);
            break;
        }

        case SDL_KEYDOWN:
            // Holding a key down makes SDL repeat the event; only the initial press is queued.
            if (e.key.repeat) break;
            if (Key key = KeyFromSdl(e.key.keysym.sym); key != Key::None) input.QueueKey(key);
            break;

        case SDL_APP_WILLENTERBACKGROUND:
            SetPaused(world, true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(world, false);
            break;

        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    world.SendApplicationFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A button released outside a window that lost focus never reports its release;
                    // end the press here so a drag does not stay stuck to the pointer.
                    if (mouseHeld_) {
                        // The focus event carries no position, so the press ends where the mouse
                        // was last seen. Clearing the flag makes a real release arriving later do
                        // nothing.
                        input.QueuePointerUp(lastMouse_);
                        mouseHeld_ = false;
                    }
                    world.SendApplicationFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetPaused(world, true);
                    break;
                // A window can come back in more than one way, so each of these resumes; SetPaused
                // drops the extra ones.
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    SetPaused(world, false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // The new size is not read here. The caller is expected to pass it to
                    // SetSizes, and until then positions are still converted with the old sizes.
                    return Result::Resized;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return Result::Handled;
}

}  // namespace engine
