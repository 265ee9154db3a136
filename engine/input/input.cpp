/*
 * Buffers input events and turns them into per-frame pointer, key and touch state. The Queue
 * methods only append to queue_, so the state that callers read does not change until BeginFrame.
 * That call first clears the previous frame's edges and finished touches, then replays the events
 * in arrival order. Held state and live touches carry over from frame to frame.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void InputState::QueuePointerDown(glm::vec2 p) {
    queue_.push_back({Kind::PointerDown, p});
}
void InputState::QueuePointerMove(glm::vec2 p) {
    queue_.push_back({Kind::PointerMove, p});
}
void InputState::QueuePointerUp(glm::vec2 p) {
    queue_.push_back({Kind::PointerUp, p});
}
void InputState::QueueKey(Key key) {
    // The key code travels in the id field, which touch events use for the finger.
    queue_.push_back({Kind::KeyPress, {}, static_cast<int>(key)});
}
void InputState::QueueTouchDown(int id, glm::vec2 p) {
    queue_.push_back({Kind::TouchDown, p, id});
}
void InputState::QueueTouchMove(int id, glm::vec2 p) {
    queue_.push_back({Kind::TouchMove, p, id});
}
void InputState::QueueTouchUp(int id, glm::vec2 p, bool canceled) {
    queue_.push_back({canceled ? Kind::TouchCancel : Kind::TouchUp, p, id});
}

// The pointer refers into touches_, so it is valid only until a touch is added or erased.
Touch* InputState::FindTouch(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void InputState::BeginFrame() {
    primaryDown_ = false;
    primaryUp_ = false;
    keysPressed_.clear();
    // Finished touches are dropped here and not when they end, so callers can see Ended or
    // Canceled for one frame.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }

    // Swap so that events queued while applying (none today) wait for the next frame.
    applying_.swap(queue_);
    for (const Event& e : applying_) {
        switch (e.kind) {
            case Kind::PointerDown:
                pointer_ = e.position;
                primaryDown_ = true;
                primaryHeld_ = true;
                break;
            case Kind::PointerMove:
                pointer_ = e.position;
                break;
            case Kind::PointerUp:
                pointer_ = e.position;
                // A release counts only after a press. A press and release within one frame set
                // both edges and leave primaryHeld_ false.
                if (primaryHeld_) primaryUp_ = true;
                primaryHeld_ = false;
                break;
            case Kind::KeyPress:
                keysPressed_.push_back(static_cast<Key>(e.id));
                break;
            case Kind::TouchDown:
                // A repeated down for a known finger restarts that touch, which keeps fingerId
                // unique in the list.
                if (Touch* t = FindTouch(e.id)) {
                    t->position = e.position;
                    t->phase = TouchPhase::Began;
                } else {
                    touches_.push_back({e.id, e.position, glm::vec2(0.0f), TouchPhase::Began});
                }
                break;
            case Kind::TouchMove:
                if (Touch* t = FindTouch(e.id)) {
                    // Moves add up over the frame: x going from 10 to 14 to 20 gives a delta of
                    // 10.
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // A finger that lands and moves within one frame still reports Began, so its
                    // start is not missed.
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case Kind::TouchUp:
            case Kind::TouchCancel:
                if (Touch* t = FindTouch(e.id)) {
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    t->phase = e.kind == Kind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
        }
    }
    // The next swap makes this vector the queue, so events left in it would be applied again.
    applying_.clear();
}

bool InputState::KeyPressed(Key key) const {
    return std::find(keysPressed_.begin(), keysPressed_.end(), key) != keysPressed_.end();
}

}  // namespace engine
