/*
 * Checks the core helpers that other code leans on: the two kinds of singleton, the prefixed
 * logger, and the small text, colour and component tools. Component singletons are looked up
 * through the current world, so those tests build a local World and read complaints back through a
 * scoped log capture. Destruction takes two stages there: a node is marked first, and a Step of
 * the world follows before anything is counted. The remaining tests need no world, apart from the
 * add-or-get one, which needs a node to work on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/common_tools.h"
#include "core/component_singleton.h"
#include "core/logger.h"
#include "core/singleton.h"
#include "core/timer_sys.h"
#include "engine/core/log.h"

using namespace cubefill;

using engine::Node;
using engine::World;

namespace {

class Manager : public ComponentSingleton<Manager> {};
// There is one instance for the whole run, so a value written by one test is still there for the
// next test that reads it.
class Plain : public Singleton<Plain> {
  public:
    int value = 0;
};
class Gadget : public engine::Component {};

}  // namespace

// Reaching a manager never makes one: a missing manager is said once in the log and reads as null.
TEST(ComponentSingletonTest, AMissingManagerIsSaidOnceAndReadsAsNullWithoutANode) {
    World world;
    engine::ScopedLogCapture log;
    EXPECT_EQ(TimerSys::Instance(), nullptr);
    EXPECT_EQ(TimerSys::Instance(), nullptr);
    EXPECT_EQ(TimerSys::Find(), nullptr);
    EXPECT_EQ(world.RootCount(), 0u);
    // Two Instance calls and one Find leave a single entry: the repeat is silent and Find adds
    // nothing.
    ASSERT_EQ(log->Entries().size(), 1u);
    EXPECT_EQ(log->Entries()[0].severity, engine::LogSeverity::Error);
    EXPECT_EQ(log->Entries()[0].message,
              "no TimerSys to reach: it is made by the game's start-up, never on demand");
}

TEST(ComponentSingletonTest, CreateInMakesANodeNamedAfterTheTypeThatInstanceFinds) {
    World world;
    engine::ScopedLogCapture log;
    TimerSys* timer = TimerSys::CreateIn(world);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetNode()->Name(), "TimerSys");
    // The node is kept when scenes are loaded, so the service is not lost with the scene it was
    // made in.
    EXPECT_TRUE(timer->GetNode()->KeptAcrossLoads());
    EXPECT_EQ(TimerSys::Instance(), timer);
    EXPECT_EQ(TimerSys::Find(), timer);
    EXPECT_EQ(TimerSys::FindIn(world), timer);
    EXPECT_EQ(world.FindAll<TimerSys>().size(), 1u);
    EXPECT_TRUE(log->Entries().empty());
}

TEST(ComponentSingletonTest, WithoutAWorldAMissingManagerIsSaidAndNull) {
    engine::ScopedLogCapture log;
    // The test needs no world to be current. Each World in these tests is a local that ends with
    // its test, and one left alive would change the message expected below.
    ASSERT_EQ(World::Current(), nullptr);
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(Manager::Find(), nullptr);
    ASSERT_EQ(log->Entries().size(), 1u);
    EXPECT_EQ(log->Entries()[0].message,
              "no world, so no Manager to reach: it is made by the game's start-up, never on demand");
}

TEST(ComponentSingletonTest, ADuplicateDestroysItsOwnNode) {
    World world;
    Node* first = world.CreateNode("first");
    Node* second = world.CreateNode("second");
    Manager* a = first->AddComponent<Manager>();
    second->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), a);
    // The first one added wins. The later node is marked destroyed already inside AddComponent,
    // while the counts below are taken after a Step has dealt with it.
    EXPECT_TRUE(second->IsDestroyed());
    world.Step();
    EXPECT_EQ(world.FindAll<Manager>().size(), 1u);
    EXPECT_EQ(world.RootCount(), 1u);
}

TEST(ComponentSingletonTest, AfterItsNodeIsDestroyedItIsMissingUntilOneIsMadeAgain) {
    World world;
    Manager* a = Manager::CreateIn(world);
    a->GetNode()->Destroy();
    world.Step();
    // Capturing starts after the removal, so the entries counted come from the lookups alone.
    engine::ScopedLogCapture log;
    EXPECT_EQ(Manager::Find(), nullptr);
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(log->Entries().size(), 1u);
    Manager* b = Manager::CreateIn(world);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Manager::Instance(), b);
    EXPECT_FALSE(b->IsDestroyed());
    EXPECT_EQ(b->GetNode()->Name(), "Manager");
    // Missing once more, it is said again.
    b->GetNode()->Destroy();
    world.Step();
    EXPECT_EQ(Manager::Instance(), nullptr);
    // One entry dates from before b was made and one from after it was lost: a new instance
    // re-arms the report.
    EXPECT_EQ(log->Entries().size(), 2u);
}

TEST(SingletonTest, OneInstanceForTheRun) {
    Plain::Instance()->value = 7;
    EXPECT_EQ(Plain::Instance()->value, 7);
    EXPECT_EQ(Plain::Instance(), Plain::Instance());
}

TEST(LoggerTest, PrefixesGoToTheEngineLogAtTheirSeverity) {
    engine::ScopedLogCapture log;
    Logger::Info("a");
    Logger::Warning("b");
    Logger::Error("c");
    ASSERT_EQ(log->Entries().size(), 3u);
    EXPECT_EQ(log->Entries()[0].message, "<b><color=cyan>[Logger.Info]</color></b> a");
    EXPECT_EQ(log->Entries()[1].message, "<b><color=yellow>[Logger.Warning]</color></b> b");
    EXPECT_EQ(log->Entries()[2].message, "<b><color=red>[Logger.Error]</color></b> c");
    EXPECT_EQ(log->Entries()[0].severity, engine::LogSeverity::Info);
    EXPECT_EQ(log->Entries()[1].severity, engine::LogSeverity::Warning);
    EXPECT_EQ(log->Entries()[2].severity, engine::LogSeverity::Error);
}

TEST(CommonToolsTest, StringToVector3ReadsThousandths) {
    // Each number is divided by 1000, so -250 reads as -0.25. Spaces around a number and a leading
    // plus are accepted, a fourth number is ignored, and doubled parentheses and empty fields are
    // skipped, so "((10,,20,30))" gives 10, 20 and 30 thousandths.
    struct Case {
        const char* text;
        Vector3 expected;
    } cases[] = {
        {"(0,0,0)", {0, 0, 0}},
        {"1000,2000,3000", {1, 2, 3}},
        {"(1500, -250, 0)", {1.5f, -0.25f, 0}},
        {"( 1 , +2 , 3 ,4)", {0.001f, 0.002f, 0.003f}},
        {"((10,,20,30))", {0.01f, 0.02f, 0.03f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Vector3 v = CommonTools::StringToVector3(c.text);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST(CommonToolsTest, StringToVector3RejectsMalformedText) {
    // Fewer than three numbers, letters, a trailing character and a space inside a number all
    // throw. "(1 2,3,4)" does have three fields; it is the first that cannot be read.
    for (const char* text : {"", "(1000,2000)", "(a,b,c)", "(1,2,3x)", "(1 2,3,4)", "()"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CommonTools::StringToVector3(text), std::invalid_argument);
    }
}

TEST(CommonToolsTest, Vector3ToStringIsTheInverseForm) {
    EXPECT_EQ(CommonTools::Vector3ToString({1.5f, -0.25f, 0}, 2), "(1500, -250, 0)");
    // Values are rounded to whole thousandths: 0.4 becomes 0, and -0.4 becomes 0 without a minus
    // sign.
    EXPECT_EQ(CommonTools::Vector3ToString({0.0004f, -0.0004f, 2.0005f}), "(0, 0, 2001)");
    // The round trip can be compared exactly because these values are whole thousandths: 3250,
    // -7000 and 500.
    Vector3 back = CommonTools::StringToVector3(CommonTools::Vector3ToString({3.25f, -7, 0.5f}));
    EXPECT_EQ(back, Vector3(3.25f, -7, 0.5f));
}

TEST(CommonToolsTest, AreColorsSimilarIsStrictlyBelowTheThreshold) {
    Color red{1, 0, 0, 1};
    // Even identical colours fail at threshold 0, since their distance of 0 is not below it.
    EXPECT_FALSE(CommonTools::AreColorsSimilar(red, red, 0));
    EXPECT_TRUE(CommonTools::AreColorsSimilar(red, red, 1));
    // Alpha does not count.
    EXPECT_TRUE(CommonTools::AreColorsSimilar(red, Color{1, 0, 0, 0}, 1));
    // A distance of exactly 100/255 on one channel is not similar; a hair less is.
    float step = 100.0f / 255.0f;
    EXPECT_FALSE(CommonTools::AreColorsSimilar(Color{0, 0, 0, 1}, Color{step, 0, 0, 1}, 100));
    EXPECT_TRUE(CommonTools::AreColorsSimilar(Color{0, 0, 0, 1}, Color{step * 0.99f, 0, 0, 1}, 100));
    EXPECT_FALSE(CommonTools::AreColorsSimilar(Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, 255));
}

TEST(CommonToolsTest, AddOrGetComponentReturnsTheExistingOne) {
    World world;
    Node* n = world.CreateNode("n");
    Gadget* g = CommonTools::AddOrGetComponent<Gadget>(n);
    EXPECT_EQ(CommonTools::AddOrGetComponent<Gadget>(n), g);
    EXPECT_EQ(n->ComponentCount(), 1u);
}
