/*
 * Checks that the settings of UI components survive the trip from JSON template text to live nodes
 * and back. The tests turn text into a template through the fixture, instantiate it under the
 * fixture's canvas and read the resulting components. A shared panel text feeds both the loading
 * test and the capture test, while a table of small bad templates shows that wrong field values
 * are reported at instantiation, after parsing has succeeded.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/templates/node_template.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/ui_raycast.h"

using namespace engine;
using nlohmann::json;
using ui_test::UiWorld;

namespace {

// The loading test repeats these numbers in its expectations, so an offset, size or fill amount
// changed here has to change there too. The Button names no targetGraphic and the Viewport's
// RectTransform lists no fields, which leaves both to their defaults.
const char* kPanel = R"({
  "name": "BoardPanel",
  "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                 {"type": "CanvasGroup", "fields": {"alpha": 0.5}}],
  "children": [
    {"name": "btn_Retry",
     "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                            "sizeDelta": [120, 80], "anchoredPosition": [-20, -30]}},
       {"type": "Image", "fields": {"color": [1, 0, 0, 1], "type": "Filled", "fillMethod": "Horizontal",
                                    "fillAmount": 0.5}},
       {"type": "Button", "fields": {"pressedColor": [0.5, 0.5, 0.5, 1]}}]},
    {"name": "txt_Praise",
     "components": [
       {"type": "RectTransform", "fields": {"sizeDelta": [600, 100]}},
       {"type": "Text", "fields": {"text": "GOOD JOB!", "fontSize": 60, "alignment": "MiddleCenter",
                                   "horizontalOverflow": "Overflow", "raycastTarget": false}}]},
    {"name": "Viewport", "components": [{"type": "RectTransform"}, {"type": "Mask", "fields": {"showMaskGraphic": false}}]}
  ]})";

struct UiTemplates : UiWorld {
    // Templates name component types by string, so registration comes before the first
    // instantiation. gtest builds a new fixture for every test, so this runs repeatedly in one
    // process.
    UiTemplates() { RegisterUIComponents(); }
    // A rejected template is recorded as a test failure and returned as null. EXPECT is used
    // because gtest's ASSERT macros cannot return from a function that yields a value.
    std::unique_ptr<NodeTemplate> Parse(const std::string& text) {
        std::string error;
        auto t = NodeTemplate::FromJson("test", json::parse(text), &error);
        EXPECT_NE(t, nullptr) << error;
        return t;
    }
};

}  // namespace

TEST_F(UiTemplates, PanelsLoadTheirLayoutAndWidgets) {
    auto tpl = Parse(kPanel);
    Node* panel = tpl->Instantiate(world, canvasNode);
    ASSERT_NE(panel, nullptr);
    // This test steps no frame, so the layout is brought up to date by hand before corners are
    // read.
    canvas->UpdateLayout();

    EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);
    Node* retry = panel->Find("btn_Retry");
    auto* image = retry->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(image->type, ImageType::Filled);
    EXPECT_EQ(image->fillMethod, FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
    auto* button = retry->GetComponent<Button>();
    EXPECT_EQ(button->targetGraphic.Get(), image) << "defaults to the graphic on its node";
    EXPECT_EQ(button->colors.pressedColor, glm::vec4(0.5f, 0.5f, 0.5f, 1));
    // The template was built away from the canvas; under it, the button hugs the top-right corner.
    const auto corners = RectTransform::Of(retry)->GetWorldCorners();
    // Anchor and pivot are both the top-right corner of a 1080 by 1920 screen: 1080 - 20 = 1060
    // and 1920 - 30 = 1890. Taking off the 120 by 80 size gives the opposite corner, 940 and 1810.
    EXPECT_EQ(glm::vec2(corners[2]), glm::vec2(1060, 1890));
    EXPECT_EQ(glm::vec2(corners[0]), glm::vec2(940, 1810));
    EXPECT_EQ(FirstPickNode(world, {1000, 1850}), retry);

    auto* text = panel->Find("txt_Praise")->GetComponent<Text>();
    EXPECT_EQ(text->text, "GOOD JOB!");
    EXPECT_EQ(text->fontSize, 60);
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_FALSE(text->raycastTarget);
    EXPECT_FALSE(panel->Find("Viewport")->GetComponent<Mask>()->showMaskGraphic);
}

// Goes through dumped text, not just the json object, and compares the second instance with the
// first, so the layout checks hold whatever numbers kPanel contains.
TEST_F(UiTemplates, CaptureWritesWhatLoadingReads) {
    auto tpl = Parse(kPanel);
    Node* panel = tpl->Instantiate(world, canvasNode);
    ASSERT_NE(panel, nullptr);
    const json captured = NodeTemplate::Capture(panel);
    auto again = Parse(captured.dump());
    Node* copy = again->Instantiate(world, canvasNode);
    ASSERT_NE(copy, nullptr);
    for (const char* path : {"btn_Retry", "txt_Praise", "Viewport"}) {
        SCOPED_TRACE(path);
        auto* a = RectTransform::Of(panel->Find(path));
        auto* b = RectTransform::Of(copy->Find(path));
        EXPECT_EQ(a->AnchorMin(), b->AnchorMin());
        EXPECT_EQ(a->AnchorMax(), b->AnchorMax());
        EXPECT_EQ(a->Pivot(), b->Pivot());
        EXPECT_EQ(a->SizeDelta(), b->SizeDelta());
        EXPECT_EQ(a->AnchoredPosition(), b->AnchoredPosition());
    }
    EXPECT_EQ(copy->Find("txt_Praise")->GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(copy->Find("btn_Retry")->GetComponent<Image>()->FillAmount(), 0.5f);
}

TEST_F(UiTemplates, MalformedFieldsFailTheTemplateWithTheirName) {
    // Pairs a template with a word its error must contain: an unknown enum name, a number in place
    // of an enum name, an unknown field, and a reference to a node that does not exist.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": "x", "components": [{"type": "Text", "fields": {"alignment": "Centre"}}]})",
         "alignment"},
        {R"({"name": "x", "components": [{"type": "Image", "fields": {"type": 3}}]})", "type"},
        {R"({"name": "x", "components": [{"type": "RectTransform", "fields": {"size": [1, 2]}}]})", "size"},
        {R"({"name": "x", "components": [{"type": "Button", "fields": {"targetGraphic": "nowhere"}}]})",
         "nowhere"},
    };
    for (const auto& [text, word] : cases) {
        SCOPED_TRACE(text);
        // The text is well-formed JSON with known component types, so parsing must succeed; the
        // bad field comes to light when the template is instantiated.
        auto tpl = Parse(text);
        ASSERT_NE(tpl, nullptr);
        std::string error;
        EXPECT_EQ(tpl->TryInstantiate(world, canvasNode, &error), nullptr);
        EXPECT_NE(error.find(word), std::string::npos) << error;
    }
}
