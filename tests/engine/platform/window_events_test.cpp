// SDL events into the world's input queue: coordinates, touch handling, keys and application notices.
// SDL events are plain structs, so none of this needs a display.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/haptics.h"
#include "engine/platform/sdl_events.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Keeps every focus and pause notice in order of arrival, so tests can check both the values and
// how often each was sent.
class NoticeRecorder : public Component {
  public:
    std::vector<bool> focus, pause;
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
    void OnApplicationPause(bool paused) override { pause.push_back(paused); }
};

// Builds a button event in window points. The which field tells a real mouse from the one SDL
// synthesises out of touches, marked SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y running down. The
// default touch id stands for a real touch device, as opposed to SDL_MOUSE_TOUCHID.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Passes hand-made SDL events through the translator into a world. Most tests then call BeginFrame
// on the input to apply what was queued, without stepping the whole world.
class SdlEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A high-DPI window: 270 x 480 points, 540 x 960 pixels.
        events_.SetSizes({270, 480}, {540, 960});
        recorder_ = world_.CreateNode("notices")->AddComponent<NoticeRecorder>();
    }
    // For events that should give the plain Handled result. Tests for quitting and resizing call
    // the translator directly because they expect another result.
    void Handle(const SDL_Event& e) {
        EXPECT_EQ(events_.Handle(e, world_), SdlEventTranslator::Result::Handled);
    }
    InputState& Input() { return world_.GetInput(); }

    World world_;
    SdlEventTranslator events_;
    // Belongs to its node in the world above, so it must not be deleted here.
    NoticeRecorder* recorder_ = nullptr;
};

TEST_F(SdlEventsTest, MouseBecomesThePointerInDrawablePixelsFromTheBottomLeft) {
    Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0));
    world_.GetInput().BeginFrame();
    EXPECT_TRUE(Input().PrimaryDown());
    // The top-left pixel's centre, doubled for the pixel density, y flipped.
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(1.0f, 959.0f));

    Handle(MouseMotion(135, 240));
    Input().BeginFrame();
    EXPECT_TRUE(Input().PrimaryHeld());
    // Half a point is added to reach the pixel's centre: x is 135.5 * 2 = 271 and y is 960 - 240.5
    // * 2 = 479.
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(271.0f, 479.0f));

    Handle(MouseButton(SDL_MOUSEBUTTONUP, 269, 479));
    Input().BeginFrame();
    EXPECT_TRUE(Input().PrimaryUp());
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(539.0f, 1.0f));

    Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT));
    Input().BeginFrame();
    EXPECT_FALSE(Input().PrimaryDown()) << "only the left button is the primary pointer";
}

TEST_F(SdlEventsTest, ATouchIsTakenOnceAsTouchAndPrimaryPointer) {
    // SDL's mouse events synthesised from the touch arrive too; they must not count a second time.
    Handle(Finger(SDL_FINGERDOWN, 42, 0.25f, 0.75f));
    Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 67, 360, SDL_TOUCH_MOUSEID));
    Input().BeginFrame();
    ASSERT_EQ(Input().TouchCount(), 1);
    EXPECT_EQ(Input().GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input().GetTouch(0).phase, TouchPhase::Began);
    // Finger positions are scaled directly with no half pixel added: 0.25 * 540 = 135 and (1 -
    // 0.75) * 960 = 240.
    EXPECT_EQ(Input().GetTouch(0).position, glm::vec2(135.0f, 240.0f));
    EXPECT_TRUE(Input().PrimaryDown());
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(135.0f, 240.0f));

    // The move and the release both arrive before the next frame, so the touch shows only its
    // final phase, Ended, at the last position.
    Handle(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f));
    Handle(MouseMotion(135, 240, SDL_TOUCH_MOUSEID));
    Handle(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
    Handle(MouseButton(SDL_MOUSEBUTTONUP, 135, 240, SDL_TOUCH_MOUSEID));
    Input().BeginFrame();
    EXPECT_EQ(Input().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input().PrimaryUp());
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(270.0f, 480.0f));
    Input().BeginFrame();
    EXPECT_FALSE(Input().PrimaryUp()) << "one release, not two";
    EXPECT_EQ(Input().TouchCount(), 0);

    // Touches SDL makes up from the mouse are ignored the same way.
    Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    Input().BeginFrame();
    EXPECT_EQ(Input().TouchCount(), 0);
    EXPECT_FALSE(Input().PrimaryDown());
}

TEST_F(SdlEventsTest, OnlyTheFirstFingerDrivesThePointerAndFreedIdsAreReused) {
    // SDL's finger ids can be any number. The engine sees small ids from 0 up, so 100 becomes 0
    // and 200 becomes 1.
    Handle(Finger(SDL_FINGERDOWN, 100, 0.1f, 0.1f));
    Handle(Finger(SDL_FINGERDOWN, 200, 0.9f, 0.9f));
    Input().BeginFrame();
    ASSERT_EQ(Input().TouchCount(), 2);
    EXPECT_EQ(Input().GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(54.0f, 864.0f));

    Handle(Finger(SDL_FINGERMOTION, 200, 0.8f, 0.8f));
    Input().BeginFrame();
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(54.0f, 864.0f)) << "the second finger leaves the pointer";

    Handle(Finger(SDL_FINGERUP, 100, 0.1f, 0.1f));
    Input().BeginFrame();
    EXPECT_TRUE(Input().PrimaryUp());
    Handle(Finger(SDL_FINGERDOWN, 300, 0.5f, 0.5f));
    Input().BeginFrame();
    // The new finger takes the lowest free id.
    bool found = false;
    // Looks for the new touch by its phase, so the test does not rely on its place in the list.
    for (int i = 0; i < Input().TouchCount(); ++i)
        if (Input().GetTouch(i).phase == TouchPhase::Began) {
            EXPECT_EQ(Input().GetTouch(i).fingerId, 0);
            found = true;
        }
    // Without this check the loop could match no touch at all and the test would still pass.
    EXPECT_TRUE(found);
    EXPECT_TRUE(Input().PrimaryDown()) << "with the primary finger gone, the next new finger takes over";
    // Fingers 200 and 300 are down; 100 has been lifted.
    EXPECT_EQ(events_.ActiveFingerCount(), 2);

    // Events for fingers that are not down must neither add an entry nor remove one.
    Handle(Finger(SDL_FINGERUP, 999, 0.5f, 0.5f));  // never went down
    Handle(Finger(SDL_FINGERMOTION, 998, 0.5f, 0.5f));
    EXPECT_EQ(events_.ActiveFingerCount(), 2);
}

TEST_F(SdlEventsTest, KeysMapToEngineKeysOncePerPress) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    // The letter, digit and function key rows take both ends of each range. The back key shares
    // Escape, the keypad's Enter shares Return, and a key without a counterpart gives None.
    const Case cases[] = {{SDLK_a, Key::A},
                          {SDLK_z, Key::Z},
                          {SDLK_0, Key::Digit0},
                          {SDLK_9, Key::Digit9},
                          {SDLK_F1, Key::F1},
                          {SDLK_F12, Key::F12},
                          {SDLK_ESCAPE, Key::Escape},
                          {SDLK_AC_BACK, Key::Escape},
                          {SDLK_RETURN, Key::Return},
                          {SDLK_KP_ENTER, Key::Return},
                          {SDLK_SPACE, Key::Space},
                          {SDLK_LEFT, Key::Left},
                          {SDLK_PAGEDOWN, Key::PageDown},
                          {SDLK_CAPSLOCK, Key::None}};
    for (const Case& c : cases) EXPECT_EQ(KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);

    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_n;
    Handle(down);
    // SDL sets this flag on the key-down events it repeats while a key is held.
    down.key.repeat = 1;
    Handle(down);
    Input().BeginFrame();
    EXPECT_TRUE(Input().KeyPressed(Key::N));
    Input().BeginFrame();
    EXPECT_FALSE(Input().KeyPressed(Key::N)) << "auto-repeat is not a new press";
}

// Focus and pause are separate notices. A pause is told only when the state changes, so two
// reasons to pause in a row give one notice, and being shown while not paused gives none.
TEST_F(SdlEventsTest, WindowEventsBecomeApplicationNotices) {
    Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Handle(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    Handle(background);  // already paused: told once
    Handle(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Handle(WindowEvent(SDL_WINDOWEVENT_SHOWN));  // not paused: nothing to tell
    EXPECT_EQ(recorder_->focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(recorder_->pause, (std::vector<bool>{true, false}));

    // Resizing and quitting are reported through the return value, so the caller can act on them.
    EXPECT_EQ(events_.Handle(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), world_),
              SdlEventTranslator::Result::Resized);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(events_.Handle(quit, world_), SdlEventTranslator::Result::Quit);
}

// A button let go outside the window may send its release late or not at all, so losing focus has
// to end the press. Otherwise the pointer would stay held.
TEST_F(SdlEventsTest, LosingFocusReleasesAHeldMouseButton) {
    Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100));
    Handle(MouseMotion(120, 130));
    Input().BeginFrame();
    ASSERT_TRUE(Input().PrimaryHeld());
    Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Input().BeginFrame();
    EXPECT_TRUE(Input().PrimaryUp());
    EXPECT_FALSE(Input().PrimaryHeld());
    // The last motion was to (120, 130), which gives 120.5 * 2 = 241 and 960 - 130.5 * 2 = 699.
    EXPECT_EQ(Input().PointerPosition(), glm::vec2(241.0f, 699.0f)) << "released where it last was";
    Handle(MouseButton(SDL_MOUSEBUTTONUP, 300, 300));  // the late release from outside the window
    Input().BeginFrame();
    EXPECT_FALSE(Input().PrimaryUp());
}

// Requests are counted even when no device can play them, so callers need not ask first. The count
// is shared by the process, so it is reset before and after.
TEST(HapticsTest, RequestsWithoutADeviceAreCountedAndHarmless) {
    Haptics::ResetCount();
    ASSERT_FALSE(Haptics::Available()) << "nothing opened before Init";
    Haptics::Play(HapticFeedback::LightImpact);
    Haptics::Play(HapticFeedback::HeavyImpact);
    EXPECT_EQ(Haptics::RequestCount(), 2);
    // Shutting down must also work when nothing was ever opened.
    Haptics::Shutdown();
    EXPECT_FALSE(Haptics::Available());
    Haptics::ResetCount();
    EXPECT_EQ(Haptics::RequestCount(), 0);
}

}  // namespace
}  // namespace engine
