#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {

// Keys the game can ask about. Letters and digits use their lower-case ASCII codes.
enum class Key : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Digit0 = '0',
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    A = 'a',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Left = 256,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};  // screen pixels, origin bottom-left
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// What the player did this frame. A platform backend (or a test) queues events as they arrive;
// the world applies them at the start of the next frame, so a whole frame sees one consistent state.
class InputState {
  public:
    void QueuePointerDown(glm::vec2 position);
    void QueuePointerMove(glm::vec2 position);
    void QueuePointerUp(glm::vec2 position);
    void QueueKey(Key key);
    void QueueTouchDown(int fingerId, glm::vec2 position);
    void QueueTouchMove(int fingerId, glm::vec2 position);
    void QueueTouchUp(int fingerId, glm::vec2 position, bool canceled = false);

    // Frame step: forgets last frame's edges and applies the queued events in order.
    void BeginFrame();

    bool PrimaryDown() const { return primaryDown_; }
    bool PrimaryHeld() const { return primaryHeld_; }
    bool PrimaryUp() const { return primaryUp_; }
    glm::vec2 PointerPosition() const { return pointer_; }

    int TouchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }

    bool KeyPressed(Key key) const;
    bool AnyKeyPressed() const { return !keysPressed_.empty(); }

  private:
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        KeyPress,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel
    };
    struct Event {
        Kind kind;
        glm::vec2 position{0.0f};
        int id = 0;
    };
    Touch* FindTouch(int fingerId);

    std::vector<Event> queue_;
    std::vector<Event> applying_;
    std::vector<Touch> touches_;
    std::vector<Key> keysPressed_;
    glm::vec2 pointer_{0.0f};
    bool primaryDown_ = false;
    bool primaryHeld_ = false;
    bool primaryUp_ = false;
};

// The drawable area in pixels; the platform layer keeps it current, headless runs set it.
struct Screen {
    int width = 540;
    int height = 960;
    float dpi = 160.0f;
    bool keepAwake = false;
};

}  // namespace engine
