/*
 * Tests the panel system: how UIManager loads panels from templates, places them in layers, stacks
 * and hides them, and raises the pop-up mask, along with the helpers beneath it. Test panels write
 * their lifecycle calls to a shared journal, which the tests drain and compare to check both the
 * calls and their order. Templates must be added before Start, which writes the bundles and builds
 * the node tree before initialising the manager. The later tests cover event listeners, node
 * lookup, the UI resource cache and the reading of panel fields without a UIManager.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/resources_folder.h"
#include "engine/camera/camera.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_components.h"
#include "resources/object_manager.h"
#include "resources/resource_fixture.h"
#include "ui/base_panel.h"
#include "ui/event_trigger_listener.h"
#include "ui/node_helper.h"
#include "ui/ui_framework_components.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"

using namespace cubefill;

namespace {

// Every lifecycle call of every test panel, as "id:Step".
std::vector<std::string> journal;

// A panel that records its lifecycle. The overrides run the base step first, so an entry stands
// for a step that BasePanel has finished. The id comes from the template and tells apart panels
// that share this class.
class TestPanel : public BasePanel {
  public:
    std::string id;
    void OnEnter() override {
        BasePanel::OnEnter();
        journal.push_back(id + ":Enter");
    }
    void OnExit() override {
        BasePanel::OnExit();
        journal.push_back(id + ":Exit");
    }
    void OnResume() override {
        BasePanel::OnResume();
        journal.push_back(id + ":Resume");
    }
    void OnPause() override {
        BasePanel::OnPause();
        journal.push_back(id + ":Pause");
    }
    // Opens up the base class's manager pointer so a test can check that the panel was given the
    // right one.
    UIManager* Manager() const { return mUIManager; }
};

void RegisterTestPanel() {
    engine::ComponentRegistry::Register<TestPanel>(
        "TestPanel",
        [](TestPanel& panel, const nlohmann::json& fields, engine::TemplateBinder&) {
            // The field reader throws on names it does not know, so "id" is taken out first, on a
            // copy because the template's fields are const.
            nlohmann::json info = fields;
            panel.id = info.value("id", "");
            info.erase("id");
            ReadPanelInfoFields(panel.MutablePanelInfo(), info);
        },
        nullptr);
}

std::string Key(const std::string& id) {
    return "Assets_test/UI/" + id;
}

// Builds on ResourceFixture with a full UI tree. A test adds its templates, calls Start, and then
// drives the manager through Show and Close. The node pointers stay null until Start has run.
class UIManagerTest : public ResourceFixture {
  protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        engine::RegisterUIComponents();
        RegisterUIFrameworkComponents();
        RegisterTestPanel();
        // This singleton and the journal both outlive a test, so leftovers from the previous one
        // are dropped here.
        UIResManager::Instance()->ResetForTesting();
        journal.clear();
    }
    void TearDown() override {
        UIResManager::Instance()->ResetForTesting();
        ResourceFixture::TearDown();
    }

    // A template of a TestPanel with the given panel fields and a button nested one level down.
    void AddPanel(const std::string& id, nlohmann::json fields = nlohmann::json::object()) {
        // The fields are passed by value, so adding the id leaves the caller's object alone.
        fields["id"] = id;
        // In nlohmann's brace syntax a list of pairs that start with a string becomes an object,
        // and other lists become arrays. The extra braces are what make "components" and
        // "children" arrays of one object.
        nlohmann::json tmpl = {{"name", id},
                               {"components", {{{"type", "TestPanel"}, {"fields", fields}}}},
                               {"children", {{{"name", "Frame"}, {"children", {{{"name", "btn_Ok"}}}}}}}};
        AddTemplate(Key(id), "ui", tmpl.dump());
    }

    // Writes the bundles, starts the framework and builds the UI root the manager expects.
    void Start() {
        StartFramework();
        root = world.CreateNode("UIRoot");
        canvas = world.CreateNode("UICanvas", root);
        canvas->AddComponent<engine::Canvas>();
        normal = world.CreateNode("NormalNode", canvas);
        fixed = world.CreateNode("FixedNode", canvas);
        popup = world.CreateNode("PopupNode", canvas);
        engine::Node* back = world.CreateNode("Background", canvas);
        mask = world.CreateNode("MaskPanel", back);
        maskImage = mask->AddComponent<engine::Image>();
        // Created after the canvas, so the canvas starts as child 0 of the root. The pop-up test
        // relies on this when it checks that the canvas moves to the end and back.
        uiCameraNode = world.CreateNode("UICamera", root);
        uiCamera = uiCameraNode->AddComponent<engine::Camera>();
        uiCamera->orthographic = true;
        // The pop-up test compares against this depth: 5 at rest and 105 while a pop-up is open.
        uiCamera->depth = 5.0f;
        manager = root->AddComponent<UIManager>();
        // Init comes last, when the canvas, layers, mask and camera are all in the tree.
        manager->Init();
    }

    // Gives null both for a panel that is not cached and for one that is not a TestPanel, such as
    // a plain BasePanel.
    TestPanel* Panel(const std::string& id) const {
        return dynamic_cast<TestPanel*>(manager->CachedPanel(Key(id)));
    }
    void Show(const std::string& id) { manager->ShowPanel(Key(id)); }
    void Close(const std::string& id) { manager->ClosePanel(Key(id)); }
    // The journal entries since the last call.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        // The swap hands over the entries and leaves the journal empty in one step, so a bare
        // Calls() also serves to discard earlier steps.
        out.swap(journal);
        return out;
    }

    engine::Node* root = nullptr;
    engine::Node* canvas = nullptr;
    engine::Node* normal = nullptr;
    engine::Node* fixed = nullptr;
    engine::Node* popup = nullptr;
    engine::Node* mask = nullptr;
    engine::Image* maskImage = nullptr;
    engine::Node* uiCameraNode = nullptr;
    engine::Camera* uiCamera = nullptr;
    UIManager* manager = nullptr;
};

using Steps = std::vector<std::string>;

// Shows a panel in each layer, then shows the first again. Closing deactivates a panel but keeps
// it cached, hence three cached and none shown after the loop.
TEST_F(UIManagerTest, PanelsLoadUnderTheirLayerAndAreCachedForReuse) {
    AddPanel("N", {{"type", "Normal"}});
    AddPanel("F", {{"type", "Fixed"}});
    AddPanel("P", {{"type", "PopUp"}});
    Start();
    EXPECT_EQ(manager->TraRoot(), canvas);
    EXPECT_TRUE(root->KeptAcrossLoads());

    struct Case {
        const char* id;
        engine::Node* layer;
    } cases[] = {{"N", normal}, {"F", fixed}, {"P", popup}};
    for (const auto& c : cases) {
        Show(c.id);
        TestPanel* panel = Panel(c.id);
        ASSERT_NE(panel, nullptr) << c.id;
        EXPECT_EQ(panel->GetNode()->Parent(), c.layer) << c.id;
        EXPECT_TRUE(panel->GetNode()->ActiveInHierarchy()) << c.id;
        EXPECT_EQ(panel->Manager(), manager) << c.id;
        Close(c.id);
        EXPECT_FALSE(panel->GetNode()->ActiveSelf()) << c.id;
    }
    EXPECT_EQ(manager->ShowCacheUIsCount(), 3);
    EXPECT_EQ(manager->ShowShowUIsCount(), 0);

    // Showing again reuses the cached node: nothing new is instantiated.
    engine::Node* first = Panel("N")->GetNode();
    // Taken after all three panels were loaded, so any increase would come from the second showing
    // of N.
    const size_t created = ObjectManager::Instance()->CreatedCount();
    Show("N");
    EXPECT_EQ(Panel("N")->GetNode(), first);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_EQ(ObjectManager::Instance()->CreatedCount(), created);
    EXPECT_EQ(manager->ShowCacheUIsCount(), 3);
}

// Repeated calls are absorbed: the second Show finds A already registered and the second Close
// finds it gone, so there is one Enter and one Exit.
TEST_F(UIManagerTest, NormalPanelEntersAndExitsOnce) {
    AddPanel("A");
    Start();
    Show("A");
    Show("A");
    EXPECT_EQ(Calls(), (Steps{"A:Enter"}));
    EXPECT_EQ(manager->ShowShowUIsCount(), 1);
    Close("A");
    Close("A");
    EXPECT_EQ(Calls(), (Steps{"A:Exit"}));
    EXPECT_EQ(manager->ShowShowUIsCount(), 0);
}

TEST_F(UIManagerTest, ClosingWhatIsNotOpenDoesNothing) {
    AddPanel("A");
    AddPanel("R", {{"mode", "ReverseChange"}});
    Start();
    // A known template that was never shown is not loaded by a close.
    Close("A");
    manager->ClosePanel("");
    manager->ShowPanel("");
    EXPECT_EQ(manager->ShowCacheUIsCount(), 0);
    // No object was created at all, so the close did not load the template just to close it.
    EXPECT_EQ(ObjectManager::Instance()->CreatedCount(), 0u);

    // A ReverseChange panel closed with an empty stack has nothing to pop.
    Show("R");
    Close("R");
    // Throws away the steps of the real show and close, leaving the journal empty for the close
    // that should do nothing.
    Calls();
    Close("R");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(manager->ShowStaUIsCount(), 0);
}

TEST_F(UIManagerTest, ReverseChangeStacksPausesAndResumes) {
    for (const char* id : {"R1", "R2", "R3"}) AddPanel(id, {{"mode", "ReverseChange"}});
    Start();
    Show("R1");
    Show("R2");
    Show("R3");
    // A push pauses the old top before the new panel enters, so R1 is paused once, by R2, and not
    // again when R3 arrives.
    EXPECT_EQ(Calls(), (Steps{"R1:Enter", "R1:Pause", "R2:Enter", "R2:Pause", "R3:Enter"}));
    EXPECT_EQ(manager->ShowStaUIsCount(), 3);
    // Paused panels stay visible.
    EXPECT_TRUE(Panel("R1")->GetNode()->ActiveSelf());

    // Three on the stack: the new top is resumed.
    Close("R3");
    EXPECT_EQ(Calls(), (Steps{"R3:Exit", "R2:Resume"}));
    // Two on the stack: the one left is not resumed.
    Close("R2");
    EXPECT_EQ(Calls(), (Steps{"R2:Exit"}));
    EXPECT_EQ(manager->ShowStaUIsCount(), 1);
}

TEST_F(UIManagerTest, ReverseChangeCloseAlwaysPopsTheTop) {
    AddPanel("R1", {{"mode", "ReverseChange"}});
    AddPanel("R2", {{"mode", "ReverseChange"}});
    Start();
    Show("R1");
    Show("R2");
    Calls();
    Close("R1");
    // The name passed to Close does not choose the panel: asking for R1 takes R2 off, because R2
    // is on top. R1 stays visible and gets no Resume, as it is the last one left.
    EXPECT_EQ(Calls(), (Steps{"R2:Exit"}));
    EXPECT_TRUE(Panel("R1")->GetNode()->ActiveSelf());
    EXPECT_FALSE(Panel("R2")->GetNode()->ActiveSelf());
    EXPECT_EQ(manager->ShowStaUIsCount(), 1);

    // No guard against showing a stacked panel twice: it is pushed twice.
    Show("R1");
    // One entry was left from before, and the second push of R1 makes two entries for the same
    // panel.
    EXPECT_EQ(manager->ShowStaUIsCount(), 2);
}

TEST_F(UIManagerTest, HideOtherHidesEverythingUntilItCloses) {
    AddPanel("N");
    AddPanel("R", {{"mode", "ReverseChange"}});
    AddPanel("H", {{"mode", "HideOther"}});
    Start();
    Show("N");
    Show("R");
    Calls();
    Show("H");
    // Hidden panels get Exit, not Pause, with the normal panels handled before the stacked ones. H
    // enters after both.
    EXPECT_EQ(Calls(), (Steps{"N:Exit", "R:Exit", "H:Enter"}));
    EXPECT_FALSE(Panel("N")->GetNode()->ActiveSelf());
    EXPECT_FALSE(Panel("R")->GetNode()->ActiveSelf());
    // The hidden panels stay registered.
    EXPECT_EQ(manager->ShowShowUIsCount(), 2);
    EXPECT_EQ(manager->ShowStaUIsCount(), 1);

    // Still registered, so showing it again does nothing while H is up.
    Show("N");
    Show("H");
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Panel("N")->GetNode()->ActiveSelf());

    Close("H");
    // H exits first, then the hidden panels come back through Resume rather than a second Enter,
    // in the order in which they were hidden.
    EXPECT_EQ(Calls(), (Steps{"H:Exit", "N:Resume", "R:Resume"}));
    EXPECT_TRUE(Panel("N")->GetNode()->ActiveSelf());
    EXPECT_TRUE(Panel("R")->GetNode()->ActiveSelf());
    EXPECT_EQ(manager->ShowShowUIsCount(), 1);
    // A HideOther panel that is not shown closes to nothing.
    Close("H");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UIManagerTest, ClearStackPanel) {
    AddPanel("R", {{"mode", "ReverseChange"}});
    AddPanel("C", {{"isClearStack", true}});
    AddPanel("C2", {{"isClearStack", true}});
    Start();
    // An empty stack cannot be cleared: logged, and the panel is shown all the same.
    Show("C");
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, "栈中数据没有成功清空请检查参数" + Key("C")));
    EXPECT_EQ(Calls(), (Steps{"C:Enter"}));

    // A full stack is emptied without lifecycle calls on what it held.
    Show("R");
    Calls();
    // The first clear logged the same message, so the log is emptied before checking that the
    // second clear succeeds without it.
    log->Clear();
    Show("C2");
    EXPECT_EQ(Calls(), (Steps{"C2:Enter"}));
    // R was the one stacked panel. It has been dropped from the stack without an Exit, as the
    // journal check above shows.
    EXPECT_EQ(manager->ShowStaUIsCount(), 0);
    EXPECT_FALSE(log->Contains("栈中数据没有成功清空请检查参数"));
}

TEST_F(UIManagerTest, TemplateWithoutPanelIsNotCachedAndIsTriedAgain) {
    // The template loads, but neither it nor its child carries a panel component.
    AddTemplate(Key("Bare"), "ui", R"({"name": "Bare", "children": [{"name": "x"}]})");
    Start();
    const std::string message =
        "BasePanel is null,Please confirm whether the IBasePanel script is mounted on the Prefab. Para:" +
        Key("Bare");
    Show("Bare");
    EXPECT_EQ(log->Count(engine::LogSeverity::Info, message), 1u);
    EXPECT_EQ(manager->ShowCacheUIsCount(), 0);
    EXPECT_EQ(manager->ShowShowUIsCount(), 0);
    Show("Bare");
    // The count rises from one to two, so the second Show really tried again and did not stop at a
    // remembered failure.
    EXPECT_EQ(log->Count(engine::LogSeverity::Info, message), 2u);
    EXPECT_EQ(manager->ShowCacheUIsCount(), 0);
}

TEST_F(UIManagerTest, MissingTemplateLogsAndShowsNothing) {
    Start();
    manager->ShowPanel("Assets_test/UI/Nope");
    // A single failed show leaves three messages: an error from the resource manager that could
    // not load the template, then two info entries that carry the same path.
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error,
                              "UIResManager/LoadAsset()/克隆资源不成功，请检查。 path=Assets_test/UI/Nope"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info,
                              "traRoot!=null Or UIPrefabs!=null Please Check  参数Assets_test/UI/Nope"));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, "出现不可预估的错误 参数Assets_test/UI/Nope"));
    EXPECT_EQ(manager->ShowCacheUIsCount(), 0);
}

// Goes through the four mask styles with one manager. What a case leaves behind meets the next
// one, so the mask and its colour are set by hand before each Show.
TEST_F(UIManagerTest, PopUpRaisesTheMaskInItsStyle) {
    struct Case {
        const char* id;
        const char* luceny;
        bool maskShown;
        float alpha;
    } cases[] = {
        {"Lucency", "Lucency", true, 0.0f},
        {"Translucence", "Translucence", true, 0.2f},
        {"ImPenetrable", "ImPenetrable", true, 0.8f},
        {"Pentrate", "Pentrate", false, 1.0f},
    };
    for (const auto& c : cases) AddPanel(c.id, {{"type", "PopUp"}, {"lucenyType", c.luceny}});
    Start();
    EXPECT_FALSE(mask->ActiveSelf());  // hidden from the start
    ASSERT_NE(manager->GetPopupMaskMgr(), nullptr);
    EXPECT_FLOAT_EQ(manager->GetPopupMaskMgr()->OriginalUICameraDepth(), 5.0f);

    for (const auto& c : cases) {
        // A mask already up from an earlier pop-up shows that Pentrate takes it down.
        mask->SetActive(true);
        // Half grey at half alpha matches none of the expected colours, so the checks on red and
        // alpha prove that Show wrote them.
        maskImage->color = glm::vec4(0.5f);
        Show(c.id);
        engine::Node* node = Panel(c.id)->GetNode();
        EXPECT_EQ(mask->ActiveSelf(), c.maskShown) << c.id;
        EXPECT_FLOAT_EQ(maskImage->color.a, c.alpha) << c.id;
        EXPECT_FLOAT_EQ(maskImage->color.r, 1.0f) << c.id;
        // The camera is raised by 100 above its original 5. A raise that piled up over the cases
        // would give 205 on the second.
        EXPECT_FLOAT_EQ(uiCamera->depth, 105.0f) << c.id;
        // The canvas is moved behind its siblings, to the last place under the root.
        EXPECT_EQ(canvas->SiblingIndex(), static_cast<int>(root->ChildCount()) - 1) << c.id;
        // Drawn above the other pop-ups of its layer.
        EXPECT_EQ(node->SiblingIndex(), static_cast<int>(popup->ChildCount()) - 1) << c.id;

        // Pentrate has taken the mask down, so it is put up again to show that closing hides it in
        // that case too.
        mask->SetActive(true);
        Close(c.id);
        EXPECT_FALSE(mask->ActiveSelf()) << c.id;
        EXPECT_FLOAT_EQ(uiCamera->depth, 5.0f) << c.id;
        EXPECT_EQ(canvas->SiblingIndex(), 0) << c.id;
    }
}

TEST_F(UIManagerTest, NonPopUpPanelsLeaveTheMaskAlone) {
    // ImPenetrable would raise the mask for a pop-up. With type Fixed the style has no effect.
    AddPanel("F", {{"type", "Fixed"}, {"lucenyType", "ImPenetrable"}});
    Start();
    Show("F");
    EXPECT_FALSE(mask->ActiveSelf());
    EXPECT_FLOAT_EQ(uiCamera->depth, 5.0f);
}

TEST_F(UIManagerTest, World2UIMapsAWorldPointOntoTheCanvas) {
    Start();
    // No main camera: nothing to project with.
    EXPECT_EQ(manager->World2UI(glm::vec3(1.0f, 2.0f, 10.0f)), glm::vec2(0.0f));

    world.GetScreen().width = 540;
    world.GetScreen().height = 960;  // canvas scale 0.5: one canvas unit is half a pixel
    engine::Node* camNode = world.CreateNode("Main Camera");
    // The tag is what makes this the main camera. Without it the projection would still have
    // nothing to work with.
    camNode->SetTag("MainCamera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->fieldOfView = 60.0f;

    // A point straight ahead of the camera lands in the middle, so canvas positions are measured
    // from the centre.
    EXPECT_NEAR(glm::length(manager->World2UI(glm::vec3(0.0f, 0.0f, 10.0f))), 0.0f, 1e-3f);
    // One unit right and two up at depth 10: offsets of (x / z) times the focal length in pixels.
    const float focalPixels = 480.0f / std::tan(glm::radians(30.0f));
    const glm::vec2 local = manager->World2UI(glm::vec3(1.0f, 2.0f, 10.0f));
    // One unit at depth 10 gives 0.1 * 831 = 83 pixels, or about 166 canvas units at scale 0.5.
    // The y value is twice that, about 333.
    EXPECT_NEAR(local.x, 0.1f * focalPixels / 0.5f, 0.05f);
    EXPECT_NEAR(local.y, 0.2f * focalPixels / 0.5f, 0.05f);
}

TEST_F(UIManagerTest, ButtonsRegisteredByNameGetOneClickCallback) {
    AddPanel("A");
    Start();
    Show("A");
    TestPanel* panel = Panel("A");
    std::vector<std::string> clicks;
    panel->RigisterBtnOnClick("btn_Ok", [&](engine::Node* n) { clicks.push_back("first " + n->Name()); });
    // Registering the same button again replaces its callback, so a click later reports "second"
    // alone. The button is found by name although it sits one level down, under Frame.
    panel->RigisterBtnOnClick("btn_Ok", [&](engine::Node* n) { clicks.push_back("second " + n->Name()); });
    // No node has this name, and registering for it must pass without harm.
    panel->RigisterBtnOnClick("btn_Missing", [&](engine::Node*) { clicks.push_back("missing"); });

    engine::Node* btn = panel->GetNode()->Find("Frame/btn_Ok");
    ASSERT_NE(btn, nullptr);
    auto* listener = btn->GetComponent<EventTriggerListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(EventTriggerListener::Get(btn), listener);  // one listener per node
    listener->OnPointerClick(engine::PointerEventData{});
    EXPECT_EQ(clicks, (std::vector<std::string>{"second btn_Ok"}));
}

TEST_F(UIManagerTest, PanelOpensOthersAndClosesByItsClassName) {
    AddPanel("A");
    // Stored under the bare class name instead of Key(...), because a panel's own ClosePanel uses
    // its class name as the key.
    AddTemplate("TestPanel", "ui",
                R"({"name": "Self", "components": [{"type": "TestPanel", "fields": {"id": "S"}}]})");
    AddTemplate(Key("Plain"), "ui", R"({"name": "Plain", "components": [{"type": "BasePanel"}]})");
    Start();
    Show("A");
    Show("Plain");
    TestPanel* a = Panel("A");
    a->OpenPanel("TestPanel");
    // Plain was shown in between but is a BasePanel, which writes nothing to the journal. It does
    // count towards the three shown panels.
    EXPECT_EQ(Calls(), (Steps{"A:Enter", "S:Enter"}));
    EXPECT_EQ(manager->ShowShowUIsCount(), 3);

    // The class name is "TestPanel": that closes the panel shown under that name, not "A" itself.
    a->ClosePanel();
    EXPECT_EQ(Calls(), (Steps{"S:Exit"}));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, "TestPanel"));
    EXPECT_TRUE(manager->IsShown(Key("A")));

    // A plain panel shown by its asset key cannot close itself.
    auto* plain = dynamic_cast<BasePanel*>(manager->CachedPanel(Key("Plain")));
    ASSERT_NE(plain, nullptr);
    // Its class name is not the key it was shown under, so the close finds nothing and the panel
    // stays open.
    plain->ClosePanel();
    EXPECT_TRUE(manager->IsShown(Key("Plain")));
    EXPECT_TRUE(plain->GetNode()->ActiveSelf());
}

}  // namespace

TEST(EventTriggerListenerTest, ForwardsEachEventToItsCallback) {
    engine::World world;
    world.MakeCurrent();
    engine::Node* node = world.CreateNode("btn");
    EventTriggerListener* listener = EventTriggerListener::Get(node);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(EventTriggerListener::Get(nullptr), nullptr);

    std::vector<std::string> got;
    // Makes a callback that notes its label and the node's name. The label is captured by value
    // because the returned lambda outlives the call that made it, while got stays in scope for the
    // whole test.
    auto record = [&](const char* what) {
        return [&got, what](engine::Node* n) { got.push_back(std::string(what) + ":" + n->Name()); };
    };
    // Unset callbacks are skipped.
    engine::PointerEventData data;
    listener->OnPointerClick(data);
    listener->OnSelect(data);
    EXPECT_TRUE(got.empty());

    listener->onClick = record("click");
    listener->onDown = record("down");
    listener->onEnter = record("enter");
    listener->onExit = record("exit");
    listener->onUp = record("up");
    listener->onSelect = record("select");
    listener->onUpdateSelect = record("update");
    // Each event is sent once, so a handler wired to the wrong callback would show up as a wrong
    // label in the list.
    listener->OnPointerClick(data);
    listener->OnPointerDown(data);
    listener->OnPointerEnter(data);
    listener->OnPointerExit(data);
    listener->OnPointerUp(data);
    listener->OnSelect(data);
    listener->OnUpdateSelected(data);
    EXPECT_EQ(got, (std::vector<std::string>{"click:btn", "down:btn", "enter:btn", "exit:btn", "up:btn",
                                             "select:btn", "update:btn"}));
}

// The search looks at the direct children first and then goes down into one child after another.
// Names with a slash are followed as paths.
TEST(NodeHelperTest, FindPrefersDirectChildThenEarliestSubtree) {
    engine::World world;
    world.MakeCurrent();
    engine::Node* parent = world.CreateNode("P");
    engine::Node* a = world.CreateNode("A", parent);
    engine::Node* b = world.CreateNode("B", parent);
    engine::Node* deepUnderA = world.CreateNode("X", world.CreateNode("A1", a));
    engine::Node* underB = world.CreateNode("X", b);
    // The X under A lies three levels down and the one under B two, yet A's wins because A was
    // created before B.
    EXPECT_EQ(NodeHelper::Find(parent, "X"), deepUnderA);  // the earliest child's subtree wins over depth
    // Added last, this X still wins over both nested ones, as direct children are checked before
    // any subtree.
    engine::Node* direct = world.CreateNode("X", parent);
    EXPECT_EQ(NodeHelper::Find(parent, "X"), direct);
    EXPECT_EQ(NodeHelper::Find(parent, "B/X"), underB);
    EXPECT_EQ(NodeHelper::Find(a, "A1/X"), deepUnderA);
    EXPECT_EQ(NodeHelper::Find(parent, "Nope"), nullptr);
    EXPECT_EQ(NodeHelper::Find(nullptr, "X"), nullptr);
}

TEST(NodeHelperTest, ComponentHelpersAndSetParent) {
    engine::World world;
    world.MakeCurrent();
    engine::Node* parent = world.CreateNode("P");
    engine::Node* child = world.CreateNode("C", world.CreateNode("Mid", parent));
    // The node C exists here but has no listener yet. In the next line the node itself is missing,
    // and both cases give null.
    EXPECT_EQ(NodeHelper::GetComponent<EventTriggerListener>(parent, "C"), nullptr);
    EXPECT_EQ(NodeHelper::AddComponent<EventTriggerListener>(parent, "Nope"), nullptr);

    EventTriggerListener* first = NodeHelper::AddComponent<EventTriggerListener>(parent, "C");
    ASSERT_NE(first, nullptr);
    // Adding a component that is already there replaces it and does not return the existing one,
    // unlike EventTriggerListener::Get.
    EventTriggerListener* second = NodeHelper::AddComponent<EventTriggerListener>(parent, "C");
    EXPECT_NE(first, second);
    EXPECT_EQ(child->GetComponent<EventTriggerListener>(), second);  // the old one reads as gone
    EXPECT_EQ(NodeHelper::GetComponent<EventTriggerListener>(parent, "C"), second);

    engine::Node* target = world.CreateNode("T");
    // The target gets a transform of its own so that the checks below show the child's local
    // values being reset, whatever its new parent's are.
    target->SetLocalPosition(glm::vec3(5.0f));
    target->SetLocalScale(glm::vec3(3.0f));
    child->SetLocalPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    child->SetLocalScale(glm::vec3(2.0f));
    child->SetLocalEulerAngles(glm::vec3(10.0f, 20.0f, 30.0f));
    // The new parent is the first argument. The call also clears the child's local position,
    // rotation and scale, so any placement has to be set after it.
    NodeHelper::SetParent(target, child);
    EXPECT_EQ(child->Parent(), target);
    EXPECT_EQ(child->LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(child->LocalScale(), glm::vec3(1.0f));
    EXPECT_NEAR(glm::length(child->LocalEulerAngles()), 0.0f, 1e-4f);
}

// Gives the UI resource manager a real folder with one text file. The manager is reset before and
// after, so the cache counts start from zero.
class UIResManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = (std::filesystem::temp_directory_path() / ("cubefill-uires-" + std::to_string(::getpid())))
                     .string();
        std::filesystem::create_directories(folder + "/UI");
        std::ofstream(folder + "/UI/hello.txt") << "hello";
        engine::ResourcesFolder::SetFolder(folder);
        UIResManager::Instance()->ResetForTesting();
        engine::Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        engine::Log::SetConsoleEnabled(true);
        UIResManager::Instance()->ResetForTesting();
        engine::ResourcesFolder::SetFolder("");
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    engine::ScopedLogCapture log;
};

TEST_F(UIResManagerTest, LoadsFromTheResourcesFolderAndCachesOnRequest) {
    UIResManager* res = UIResManager::Instance();
    // The path leaves out the extension: "UI/hello" finds UI/hello.txt.
    auto* text = res->LoadResource<engine::TextAsset>("UI/hello", false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "hello");
    // The flag was false, so this load left nothing in the cache. The next one asks for caching
    // and brings the count to one.
    EXPECT_EQ(res->CachedCount(), 0u);
    ASSERT_NE(res->LoadResource<engine::TextAsset>("UI/hello", true), nullptr);
    EXPECT_EQ(res->CachedCount(), 1u);
    // A cached asset of another type is not handed out as that type.
    EXPECT_EQ(res->LoadResource<engine::Sprite>("UI/hello", true), nullptr);

    EXPECT_EQ(res->LoadResource<engine::TextAsset>("UI/missing", true), nullptr);
    EXPECT_TRUE(
        log->Contains(engine::LogSeverity::Error,
                      "UIResManager/Instance()/TResource 提取的资源找不到，请检查。 path=UI/missing"));
    // The failed load also asked for caching, but a miss is not stored.
    EXPECT_EQ(res->CachedCount(), 1u);
}

TEST(PanelInfoFieldsTest, ReadsNamesAndNumbersAndRefusesTheRest) {
    PanelInfo info;
    // An empty object is valid and leaves the defaults in place.
    ReadPanelInfoFields(info, nlohmann::json::object());
    EXPECT_FALSE(info.isClearStack);
    EXPECT_EQ(info.type, PanelType::Normal);
    EXPECT_EQ(info.mode, PanelShowMode::Normal);
    EXPECT_EQ(info.lucenyType, PanelLucenyType::Lucency);

    // Enum fields accept a name or a number, so 2 reads as HideOther.
    ReadPanelInfoFields(info,
                        {{"isClearStack", true}, {"type", "PopUp"}, {"mode", 2}, {"lucenyType", "Pentrate"}});
    EXPECT_TRUE(info.isClearStack);
    EXPECT_EQ(info.type, PanelType::PopUp);
    EXPECT_EQ(info.mode, PanelShowMode::HideOther);
    EXPECT_EQ(info.lucenyType, PanelLucenyType::Pentrate);

    // Writes the values out and reads them back, which holds the writer to a form the reader
    // accepts.
    nlohmann::json written;
    WritePanelInfoFields(info, written);
    PanelInfo back;
    ReadPanelInfoFields(back, written);
    EXPECT_EQ(back.type, info.type);
    EXPECT_EQ(back.mode, info.mode);
    EXPECT_EQ(back.lucenyType, info.lucenyType);
    EXPECT_EQ(back.isClearStack, info.isClearStack);

    // In order: wrong case in "Popup", a number past the last mode, a negative number, a number
    // where a bool is needed, an unknown field, and an array instead of an object.
    const nlohmann::json bad[] = {
        {{"type", "Popup"}},   {{"mode", 3}},       {{"lucenyType", -1}},
        {{"isClearStack", 1}}, {{"colour", "red"}}, nlohmann::json::array(),
    };
    for (const auto& fields : bad) {
        PanelInfo target;
        EXPECT_THROW(ReadPanelInfoFields(target, fields), std::runtime_error) << fields.dump();
    }
}
