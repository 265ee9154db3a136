// A pooled screen comes back as its template laid it out: the UI record of the object pools restores
// every node's anchors, pivot, size and anchored position, and refuses records whose arrays disagree.
#include <gtest/gtest.h>

#include <string>

#include "engine/templates/component_registry.h"
#include "engine/templates/node_template.h"
#include "engine/ui/rect_transform.h"
#include "resources/object_manager.h"
#include "resources/offline_data.h"
#include "screens/notice_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

class UIOfflineDataTest : public ScreensTest {};

TEST_F(UIOfflineDataTest, APooledScreenComesBackLaidOutAsItsTemplate) {
    Boot();
    ObjectManager* pools = ObjectManager::Instance();
    engine::Node* screen = pools->InstantiateObject(NoticePanel::PanelName, false, true);
    ASSERT_NE(screen, nullptr);
    auto* record = dynamic_cast<UIOfflineData*>(pools->FindOfflineData(screen));
    ASSERT_NE(record, nullptr) << "screen templates carry the UI record";
    ASSERT_EQ(record->m_AnchoredPos.size(), record->m_AllNode.size());

    engine::Node* call = screen->Find("m_CallBtn");
    ASSERT_NE(call, nullptr);
    engine::RectTransform* rect = engine::RectTransform::Of(call);
    const glm::vec2 anchorMin = rect->AnchorMin(), anchorMax = rect->AnchorMax(), pivot = rect->Pivot();
    const glm::vec2 size = rect->SizeDelta(), position = rect->AnchoredPosition();
    engine::RectTransform* rootRect = engine::RectTransform::Of(screen);
    const glm::vec2 rootSize = rootRect->SizeDelta();

    // Whoever had it moved things about.
    rect->SetAnchors({0, 0}, {0.2f, 0.3f});
    rect->SetPivot({0, 1});
    rect->SetSizeDelta({5, 7});
    rect->SetAnchoredPosition({300, -40});
    rootRect->SetSizeDelta({-100, -100});
    pools->ReleaseResource(screen);

    engine::Node* again = pools->InstantiateObject(NoticePanel::PanelName, false, true);
    ASSERT_EQ(again, screen) << "taken from the pool";
    EXPECT_EQ(rect->AnchorMin(), anchorMin);
    EXPECT_EQ(rect->AnchorMax(), anchorMax);
    EXPECT_EQ(rect->Pivot(), pivot);
    EXPECT_EQ(rect->SizeDelta(), size);
    EXPECT_EQ(rect->AnchoredPosition(), position);
    EXPECT_EQ(rootRect->SizeDelta(), rootSize);
}

TEST_F(UIOfflineDataTest, ArraysOfAnotherLengthThanTheNodesAreRefused) {
    Boot();
    engine::Node* node = world.CreateNode("Screen");
    world.CreateNode("Child", node);
    auto* record = node->AddComponent<UIOfflineData>();
    record->BindData();
    ASSERT_EQ(record->m_AllNode.size(), 2u);
    // The fields as a template stores them (node references as paths).
    nlohmann::json fields;
    const nlohmann::json captured = engine::NodeTemplate::Capture(node);
    for (const nlohmann::json& c : captured["components"])
        if (c["type"] == "UIOfflineData") fields = c["fields"];
    ASSERT_TRUE(fields.is_object());
    engine::TemplateBinder binder(node, nullptr);
    UIOfflineData copy;
    EXPECT_NO_THROW(copy.ReadFields(fields, binder));
    EXPECT_EQ(copy.m_SizeDelta.size(), 2u);

    fields["sizeDelta"].erase(1);
    EXPECT_THROW(copy.ReadFields(fields, binder), std::runtime_error);

    // A record made before rectangles were kept restores the rest and leaves the rectangles alone.
    for (const char* key : {"anchorMax", "anchorMin", "pivot", "sizeDelta", "anchoredPos"}) fields.erase(key);
    EXPECT_NO_THROW(copy.ReadFields(fields, binder));
    EXPECT_TRUE(copy.m_AnchoredPos.empty());
}

}  // namespace
