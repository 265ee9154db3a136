// The hidden about box: 15 taps on its button within 3 s open it; 14 do not, and a new window starts
// counting from one.
#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "screens/notice_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

// Drives the about box by tapping its button, then reads the panel's tap counter and whether the
// box is visible. Open has to come first in a test: it boots, makes ad loads fail before the first
// frame, and steps past the entry into the level, which is when the panel is shown.
class NoticePanelTest : public ScreensTest {
  protected:
    NoticePanel* Open() {
        Boot();
        NoAds();
        Frames(122);
        return PanelOf<NoticePanel>(NoticePanel::PanelName);
    }
    void TapCall(NoticePanel* panel, int times) {
        // Tapping also moves the game's clock: at two frames a tap, 14 taps use 28 of the 180
        // frames in a 3 s window.
        for (int i = 0; i < times; ++i) TapUI(panel->m_CallBtn->GetNode());
    }
};

TEST_F(NoticePanelTest, FourteenTapsShowNothingAndTheNextWindowCountsAgain) {
    NoticePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Shown(panel->noticeObj.Get()));
    TapCall(panel, 14);  // two frames a tap: well within 3 s
    EXPECT_EQ(panel->clickCallBtnCnt, 14);
    EXPECT_FALSE(Shown(panel->noticeObj.Get()));
    // A full 3 s passes here, so the window ends however many frames the taps took.
    Frames(3 * 60);
    EXPECT_EQ(panel->clickCallBtnCnt, 0);
    TapCall(panel, 1);
    EXPECT_EQ(panel->clickCallBtnCnt, 1);
    EXPECT_FALSE(Shown(panel->noticeObj.Get()));
}

TEST_F(NoticePanelTest, FifteenTapsShowTheNameAndVersion) {
    NoticePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    TapCall(panel, 14);
    EXPECT_FALSE(Shown(panel->noticeObj.Get()));
    TapCall(panel, 1);
    EXPECT_TRUE(Shown(panel->noticeObj.Get()));
    EXPECT_EQ(panel->m_NameTxt->text, engine::Application::ProductName());
    EXPECT_EQ(panel->m_VersionTxt->text, engine::Application::Version());
    EXPECT_FALSE(panel->m_NameTxt->text.empty());
    // Opening the box clears the count at once, without waiting for the window to end.
    EXPECT_EQ(panel->clickCallBtnCnt, 0);
    TapUI(panel->m_OkBtn->GetNode());
    EXPECT_FALSE(Shown(panel->noticeObj.Get()));
}

}  // namespace
