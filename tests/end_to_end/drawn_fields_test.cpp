// A still screen shows every change a component's fields make to the picture. The renderer leaves a
// frame alone unless the world asked for a redraw (a setter) or its VisualHash changed (public fields),
// so a component type whose field draws without either would leave a stale picture. Every component
// type on the game's screens is checked, whatever it is, field by field through its template fields (its
// public face): each is changed on a still screen, and where a full draw shows the change, the frame
// shown must have changed too. (A type whose reader goes through setters is seen through them: this
// checks what a player sees, not which of the two told the renderer.) Drawn offscreen at 270 x 480;
// skips when no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_overlay.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/template_capture.h"
#include "game/game_manager.h"
#include "support/game_fixture.h"
#include "support/offscreen.h"

using namespace cubefill;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

// Pixels whose channels differ by more than one level (a frame drawn in part may round a level off).
int Differing(const engine::Image8& a, const engine::Image8& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 1) {
                ++count;
                break;
            }
    return count;
}

// Another value of a field, as different as its kind allows: numbers moved (colour channels turned
// over), flags flipped, texts lengthened. Null when the kind cannot be changed blindly (references,
// objects, names of assets and kinds: a wrong name is refused, not drawn).
nlohmann::json Changed(const std::string& key, const nlohmann::json& value) {
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_number_integer()) return value.get<long>() + 1;
    if (value.is_number()) {
        const double v = value.get<double>();
        return v == 0.0 ? 0.5 : v * 0.6;
    }
    if (value.is_array() && !value.empty() &&
        std::all_of(value.begin(), value.end(), [](const auto& x) { return x.is_number(); })) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& x : value) {
            const double v = x.get<double>();
            out.push_back(v >= 0.0 && v <= 1.0 ? 1.0 - v * 0.7 : v * 0.6);
        }
        return out;
    }
    if (value.is_string() && key == "text") return value.get<std::string>() + "W8";
    return nullptr;
}

class DrawnFieldsTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(view_.Open(world, kWidth, kHeight));
    }
    void TearDown() override {
        view_.Close();
        GameFixture::TearDown();
    }
    // Frames until one leaves the picture alone with nothing running (a frame at least: IsStill tells
    // of the last one).
    bool Settle() {
        world.Step();
        return RunUntil([&] { return world.IsStill(); }, 600);
    }
    // The frame a full draw gives, shown, so the next change starts from a true picture.
    engine::Image8 FullFrame() {
        view_.Renderer().Draw(world);
        view_.Renderer().Present();
        return view_.Renderer().CaptureShownFrame();
    }
    // The first active, enabled component of every registered type in the world, by type name.
    std::map<std::string, engine::Component*> OneOfEachType() const {
        std::map<std::string, engine::Component*> found;
        for (size_t i = 0; i < world.RootCount(); ++i)
            for (engine::Component* c : world.GetRoot(i)->GetComponentsInChildren<engine::Component>()) {
                const std::string name = engine::ComponentRegistry::NameOf(*c);
                if (!name.empty() && c->IsActiveAndEnabled() && !found.count(name)) found[name] = c;
            }
        return found;
    }

    // Changes each field of each type in turn on the still screen. Returns the types some field change
    // drew differently (the test's reach); failures name the type and the field.
    std::set<std::string> CheckEveryField() {
        std::set<std::string> drawn;
        for (const auto& [type, component] : OneOfEachType()) {
            // Written and read back whole, references as paths from the component's root node.
            const engine::Node* root = component->GetNode();
            while (root->Parent()) root = root->Parent();
            nlohmann::json fields;
            {
                engine::template_capture::Scope capture(root);
                if (!engine::ComponentRegistry::WriteFields(*component, fields) || !fields.is_object())
                    continue;
            }
            engine::TemplateBinder binder(const_cast<engine::Node*>(root), nullptr);
            // Read back once unchanged first: references resolved for the first time may load what they
            // name, which asks for a frame of its own.
            try {
                engine::ComponentRegistry::ReadFields(*component, fields, binder);
            } catch (const std::exception&) {
                continue;
            }
            for (const auto& [key, value] : fields.items()) {
                const nlohmann::json changed = Changed(key, value);
                if (changed.is_null() || !Settle()) continue;
                FullFrame();
                if (!Settle()) continue;
                const engine::Image8 before = view_.Renderer().CaptureShownFrame();
                const std::string what = type + "." + key;
                try {
                    nlohmann::json withChange = fields;
                    withChange[key] = changed;
                    engine::ComponentRegistry::ReadFields(*component, withChange, binder);
                } catch (const std::exception&) {
                    continue;  // refused: nothing changed
                }
                world.RunFrames(2);
                const engine::Image8 shown = view_.Renderer().CaptureShownFrame();
                const engine::Image8 full = FullFrame();
                // (Not the full frame's pixels: the light's projection is kept from frame to frame, so a
                // second draw may place a shadow edge a texel away. A missed change leaves the picture
                // shown as it was.)
                if (Differing(before, full) > 0) {
                    drawn.insert(type);
                    EXPECT_GT(Differing(shown, before), 0)
                        << what << " changes the picture, but a still screen does not show it";
                }
                try {
                    engine::ComponentRegistry::ReadFields(*component, fields, binder);
                } catch (const std::exception&) {
                    ADD_FAILURE() << what << ": the fields read back a moment ago are refused now";
                }
            }
        }
        return drawn;
    }

    test_support::OffscreenView view_;
};

TEST_F(DrawnFieldsTest, EveryFieldThatChangesThePictureOfALevelInPlayShowsOnAStillScreen) {
    if (IsSkipped()) return;
    BootToLevel(2, kWidth, kHeight);
    InstallAdPresenter(AdPresentation::Placeholder);
    ASSERT_NE(Game(), nullptr);
    if (Game()->isFirstStart) Game()->GameStart();
    ASSERT_TRUE(Settle()) << "the level in play comes to rest";
    const std::set<std::string> drawn = CheckEveryField();
    // What the check reached: the drawn types of this screen had fields that changed its picture.
    for (const char* type : {"Image", "Text", "MeshRenderer", "Camera", "Light"})
        EXPECT_TRUE(drawn.count(type)) << type << ": no field change was seen in the picture at all";
}

}  // namespace
