// The HUD's layout on a 9:16 and a 9:21 phone and a 3:4 tablet: every control inside the screen, clear
// of the banner strip at the bottom and of the tray in the lower third, and no two controls on top of
// each other, with the settings fold-out open too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "screens/board_panel.h"
#include "screens/notice_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

// Runs one layout check at several screen sizes. Each run plays a level, collects the pixel
// rectangles of the buttons on the board and notice panels, and compares them with the screen
// edges, the banner strip, the lower third and one another. It then unfolds the settings and
// checks again with the larger set of buttons.
struct ScreenSize {
    const char* name;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenSize. Without it a failed run would print the parameter as raw bytes.
void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << s.name;
}

class ScreensLayoutTest : public ScreensTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    struct Box {
        std::string name;
        glm::vec2 min, max;
    };
    // The screen rectangles (pixels) of the active buttons under a panel.
    static std::vector<Box> ButtonBoxes(const engine::Node* panel) {
        std::vector<Box> boxes;
        for (engine::Button* b : panel->GetComponentsInChildren<engine::Button>()) {
            auto* rect = engine::RectTransform::Of(b->GetNode());
            rect->SyncChain();
            auto c = rect->GetWorldCorners();
            // Corner 0 is the bottom left and corner 2 the top right, so the pair bounds the
            // rectangle with y growing upwards.
            boxes.push_back({b->GetNode()->Name(), glm::vec2(c[0]), glm::vec2(c[2])});
        }
        return boxes;
    }
    void CheckBoxes(const std::vector<Box>& boxes) {
        const ScreenSize size = GetParam();
        engine::Canvas* canvas =
            engine::Canvas::RootCanvasOf(PanelOf<BoardPanel>(BoardPanel::PanelName)->GetNode());
        ASSERT_NE(canvas, nullptr);
        // The strip is 150 canvas units high; the scale factor turns that into pixels, the unit of
        // the boxes.
        const float banner = 150.0f * canvas->ScaleFactor();
        // At 1080 x 1920 this is 640 px, so the bottom edge of a button must lie above y = 640.
        const float lowerThird = static_cast<float>(size.height) / 3.0f;
        for (const Box& b : boxes) {
            EXPECT_GE(b.min.x, 0.0f) << b.name;
            EXPECT_LE(b.max.x, static_cast<float>(size.width)) << b.name;
            EXPECT_LE(b.max.y, static_cast<float>(size.height)) << b.name;
            EXPECT_GT(b.min.y, banner) << b.name << " covers the banner";
            EXPECT_GT(b.min.y, lowerThird) << b.name << " covers the tray";
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                // Two rectangles are apart when one ends before the other begins on either axis.
                // Touching edges pass: a right edge at 100 beside a left edge at 100 is no
                // overlap.
                const bool apart =
                    a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
                EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
            }
    }
};

TEST_P(ScreensLayoutTest, HudControlsStayOnScreenClearOfBannerAndTray) {
    const ScreenSize size = GetParam();
    BoardPanel* panel = PlayLevelWithoutAds(2, size.width, size.height);
    ASSERT_NE(panel, nullptr);
    std::vector<Box> boxes = ButtonBoxes(panel->GetNode());
    std::vector<Box> notice = ButtonBoxes(PanelOf<NoticePanel>(NoticePanel::PanelName)->GetNode());
    boxes.insert(boxes.end(), notice.begin(), notice.end());
    // CheckBoxes passes on an empty list, so the number of buttons has to be checked first.
    ASSERT_GE(boxes.size(), 5u);  // settings, retry, hint, skip, about
    CheckBoxes(boxes);

    panel->OnClickSettingBtn();
    Frames(20);
    std::vector<Box> open = ButtonBoxes(panel->GetNode());
    for (const char* name : {"btn_Sound", "btn_Vibration", "btn_Levels"}) {
        // The names are looked up because a button that failed to fold out would simply be missing
        // from the boxes and break no layout rule.
        bool found = false;
        for (const Box& b : open) found = found || b.name == name;
        EXPECT_TRUE(found) << name << " folds out";
    }
    // The notice boxes measured before the fold-out are used again; only the board panel is
    // measured anew.
    open.insert(open.end(), notice.begin(), notice.end());
    CheckBoxes(open);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, hence 9x16. The 540 x 960 entry has the shape of 1080 x 1920 at half the pixels,
// which shows up sizes that do not scale.
INSTANTIATE_TEST_SUITE_P(Screens, ScreensLayoutTest,
                         ::testing::Values(ScreenSize{"phone_9x16", 1080, 1920},
                                           ScreenSize{"phone_9x21", 1080, 2520},
                                           ScreenSize{"small_9x16", 540, 960},
                                           ScreenSize{"tablet_3x4", 1536, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
