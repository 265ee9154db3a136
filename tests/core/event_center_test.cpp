/*
 * Checks the static event table that links event names to typed listener lists. The first listener
 * added under a name fixes its argument types; later adds, removes and broadcasts must match them
 * exactly or fail with an EventCenterException, and the name becomes free again when its last
 * listener goes. Listeners write to one shared log, so a single comparison shows who ran, in which
 * order and with which values. The later tests cover changes made while a broadcast is running,
 * and exceptions thrown by listeners. As the table outlives each test, the fixture clears it
 * before and after.
 */
#include "core/event_center.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cubefill;

namespace {

// Records every call as "<name>(<args>)" in one shared log, so tests can check order across listeners.
struct Listener {
    std::string name;
    // Points at the fixture's log and does not own it; the log must outlive the listener.
    std::vector<std::string>* log;

    void Record(const std::string& args) const { log->push_back(name + "(" + args + ")"); }
    void None() { Record(""); }
    void OneInt(int a) { Record(std::to_string(a)); }
    void OneBool(bool a) { Record(a ? "true" : "false"); }
    // std::to_string writes six decimals, which is why the expected texts read like "1.500000".
    void OneFloat(float a) { Record(std::to_string(a)); }
    void OneText(const std::string& a) { Record(a); }
    void TwoInts(int a, int b) { Record(std::to_string(a) + "," + std::to_string(b)); }
    // One parameter is taken by value and the other by const reference on purpose: both count as
    // the same argument type for matching.
    void TwoVectors(glm::vec3 a, const glm::vec3& b) {
        Record(std::to_string(a.x + a.y + a.z) + "," + std::to_string(b.x + b.y + b.z));
    }
    void Three(int a, float b, bool c) {
        Record(std::to_string(a) + "," + std::to_string(b) + "," + (c ? "t" : "f"));
    }
    void Four(int a, int b, int c, int d) { Record(std::to_string(a + b + c + d)); }
    void Five(int a, int b, int c, int d, const std::string& e) { Record(std::to_string(a + b + c + d) + e); }
};

// The message of the EventCenterException that f throws, or a marker when it throws none.
std::string FailureOf(const std::function<void()>& f) {
    try {
        // Just the event centre's own exception is turned into text. Another type passes through
        // and fails the test instead of being mistaken for an expected message.
        f();
    } catch (const EventCenterException& e) {
        return e.what();
    }
    // The marker differs from the real messages, so a call that wrongly succeeds shows up as a
    // text mismatch.
    return "<no failure>";
}

class EventCenterTest : public ::testing::Test {
  protected:
    // Clearing on both sides keeps listeners of an earlier test out of this one, and leaves no
    // callbacks to the fixture's destroyed listeners behind.
    void SetUp() override { EventCenter::ClearForTesting(); }
    void TearDown() override { EventCenter::ClearForTesting(); }

    std::vector<std::string> log;
    Listener a{"a", &log};
    Listener b{"b", &log};
    Listener c{"c", &log};
};

}  // namespace

TEST_F(EventCenterTest, BroadcastCallsListenersInOrderForEveryArity) {
    EventCenter::AddListener("Event_ShowPraise", CallBack(&a, &Listener::None));
    EventCenter::AddListener("Event_ShowPraise", CallBack(&b, &Listener::None));
    // Here b is registered ahead of a, the reverse of the event above, so the log proves that
    // order follows registration and not the object.
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&b, &Listener::OneInt));
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::AddListener("SetDefultLevelPrg", CallBack(&a, &Listener::TwoInts));
    EventCenter::AddListener("ShowGuide_1", CallBack(&c, &Listener::TwoVectors));
    EventCenter::AddListener("three", CallBack(&a, &Listener::Three));
    EventCenter::AddListener("four", CallBack(&b, &Listener::Four));
    EventCenter::AddListener("five", CallBack(&c, &Listener::Five));

    EventCenter::Broadcast("Event_ShowPraise");
    EventCenter::Broadcast("UpdateLevelPrg", 2);
    EventCenter::Broadcast("SetDefultLevelPrg", 5, 3);
    // The listener logs the sum of each vector: 1 + 2 + 3 = 6 and 2 + 0 + 2.5 = 4.5.
    EventCenter::Broadcast("ShowGuide_1", glm::vec3(1, 2, 3), glm::vec3(2, 0, 2.5f));
    EventCenter::Broadcast("three", 1, 0.5f, true);
    EventCenter::Broadcast("four", 1, 2, 3, 4);
    EventCenter::Broadcast("five", 1, 2, 3, 4, std::string("!"));

    EXPECT_EQ(log, (std::vector<std::string>{"a()", "b()", "b(2)", "a(2)", "a(5,3)", "c(6.000000,4.500000)",
                                             "a(1,0.500000,t)", "b(10)", "c(10!)"}));
}

TEST_F(EventCenterTest, BroadcastTypesComeFromTheArguments) {
    EventCenter::AddListener("text", CallBack(&a, &Listener::OneText));
    EventCenter::AddListener("Event_UpdateLoadingPrg", CallBack(&b, &Listener::OneFloat));

    const char* pointer = "pointer";
    // A literal and a char pointer are both sent as std::string, so they reach a listener that
    // takes text.
    EventCenter::Broadcast("text", "literal");
    EventCenter::Broadcast("text", pointer);
    EventCenter::Broadcast<float>("Event_UpdateLoadingPrg", 1);  // explicit type: the int converts
    // Without an explicit type, the argument's own type decides: 1 is an int and 0.5 a double, and
    // neither is converted to the float that the listener takes.
    EXPECT_EQ(FailureOf([] { EventCenter::Broadcast("Event_UpdateLoadingPrg", 1); }),
              "广播事件错误:事件Event_UpdateLoadingPrg对应的委托具有不同类型");
    EXPECT_EQ(FailureOf([] { EventCenter::Broadcast("Event_UpdateLoadingPrg", 0.5); }),
              "广播事件错误:事件Event_UpdateLoadingPrg对应的委托具有不同类型");

    EXPECT_EQ(log, (std::vector<std::string>{"a(literal)", "a(pointer)", "b(1.000000)"}));
}

TEST_F(EventCenterTest, BroadcastWithoutListenersDoesNothing) {
    // Sending to a name with no listeners is allowed, whereas removing from such a name is a
    // failure.
    EXPECT_NO_THROW(EventCenter::Broadcast("UpdateLevelPrg", 1));
    // The broadcast created no entry: the name is still free for any type.
    EXPECT_EQ(FailureOf([] { EventCenter::RemoveAllListener("UpdateLevelPrg"); }),
              "移除监听错误:没有事件码UpdateLevelPrg");
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneFloat));
    EventCenter::Broadcast("UpdateLevelPrg", 1.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a(1.500000)"}));
}

TEST_F(EventCenterTest, EventNamesAreCaseSensitive) {
    // The two spellings hold different argument types, which would be refused if they shared an
    // entry.
    EventCenter::AddListener("OnPage", CallBack(&a, &Listener::OneBool));
    EventCenter::AddListener("onpage", CallBack(&b, &Listener::OneInt));
    EventCenter::Broadcast("OnPage", true);
    EventCenter::Broadcast("onpage", 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a(true)", "b(4)"}));
}

TEST_F(EventCenterTest, MismatchedCallsFailWithTheirMessageAndChangeNothing) {
    // One call that must fail against a name bound to two ints, with its exact message. The call
    // receives the listener as an argument, so the table can be built without capturing the
    // fixture.
    struct Case {
        const char* what;
        std::function<void(Listener&)> call;
        std::string message;
    };
    // A failing add or remove names both the bound type and the offered one; a failing broadcast
    // names just the event.
    const std::vector<Case> cases = {
        {"adding one argument to a two-argument list",
         [](Listener& l) { EventCenter::AddListener("SetDefultLevelPrg", CallBack(&l, &Listener::OneInt)); },
         "尝试为事件SetDefultLevelPrg添加不同类型的委托，当前事件对应的的委托是CallBack<int, int>，"
         "要添加的委托类型是CallBack<int>"},
        {"adding the same arity with other types",
         [](Listener& l) {
             EventCenter::AddListener("SetDefultLevelPrg", CallBack(&l, &Listener::TwoVectors));
         },
         "尝试为事件SetDefultLevelPrg添加不同类型的委托，当前事件对应的的委托是CallBack<int, int>，"
         "要添加的委托类型是CallBack<Vector3, Vector3>"},
        {"adding no arguments",
         [](Listener& l) { EventCenter::AddListener("SetDefultLevelPrg", CallBack(&l, &Listener::None)); },
         "尝试为事件SetDefultLevelPrg添加不同类型的委托，当前事件对应的的委托是CallBack<int, int>，"
         "要添加的委托类型是CallBack"},
        {"removing with another type",
         [](Listener& l) {
             EventCenter::RemoveListener("SetDefultLevelPrg", CallBack(&l, &Listener::Three));
         },
         "移除监听错误:尝试为事件SetDefultLevelPrg移除不同类型的委托，当前委托类型为CallBack<int, int>,"
         "要移除的委托的类型为CallBack<int, float, bool>"},
        {"broadcasting one argument", [](Listener&) { EventCenter::Broadcast("SetDefultLevelPrg", 1); },
         "广播事件错误:事件SetDefultLevelPrg对应的委托具有不同类型"},
        {"broadcasting other types", [](Listener&) { EventCenter::Broadcast("SetDefultLevelPrg", 1, 2.0f); },
         "广播事件错误:事件SetDefultLevelPrg对应的委托具有不同类型"},
        {"broadcasting no arguments", [](Listener&) { EventCenter::Broadcast("SetDefultLevelPrg"); },
         "广播事件错误:事件SetDefultLevelPrg对应的委托具有不同类型"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table with one valid listener, so a leftover of one case
        // cannot affect the next.
        EventCenter::ClearForTesting();
        log.clear();
        EventCenter::AddListener("SetDefultLevelPrg", CallBack(&a, &Listener::TwoInts));

        // The failing call uses the same listener that is already registered.
        EXPECT_EQ(FailureOf([&] { c.call(a); }), c.message);
        EXPECT_TRUE(log.empty()) << "a failing call ran a listener";

        // A correct broadcast afterwards shows that the entry survived: a single "a(1,2)" means
        // nothing was added or removed.
        EventCenter::Broadcast("SetDefultLevelPrg", 1, 2);
        EXPECT_EQ(log, (std::vector<std::string>{"a(1,2)"}));
    }
}

TEST_F(EventCenterTest, BroadcastOfIntToBoolListenerFailsAndCallsNobody) {
    EventCenter::AddListener("OnPage", CallBack(&a, &Listener::OneBool));
    EventCenter::AddListener("OnPage", CallBack(&b, &Listener::OneBool));
    // An int would convert to bool in plain C++, but here the types must be identical. The check
    // comes before the first listener runs, so the log stays empty.
    EXPECT_EQ(FailureOf([] { EventCenter::Broadcast("OnPage", 1); }),
              "广播事件错误:事件OnPage对应的委托具有不同类型");
    EXPECT_TRUE(log.empty());
    EventCenter::Broadcast("OnPage", false);
    EXPECT_EQ(log, (std::vector<std::string>{"a(false)", "b(false)"}));
}

TEST_F(EventCenterTest, FailuresAreRuntimeErrors) {
    // Callers can catch the failure as a std::runtime_error without knowing the event centre's own
    // type.
    EXPECT_THROW(EventCenter::RemoveAllListener("CloseGuide"), std::runtime_error);
}

TEST_F(EventCenterTest, RemovingTheLastListenerRemovesTheName) {
    EventCenter::AddListener("CloseGuide", CallBack(&a, &Listener::None));
    EventCenter::RemoveListener("CloseGuide", CallBack(&a, &Listener::None));

    EventCenter::Broadcast("CloseGuide");
    EXPECT_TRUE(log.empty());
    // Once the entry is gone, a second removal of the same callback fails for the missing name
    // instead of being ignored.
    EXPECT_EQ(FailureOf([this] { EventCenter::RemoveListener("CloseGuide", CallBack(&a, &Listener::None)); }),
              "移除监听错误:没有事件码CloseGuide");
    // With its entry gone the name may be bound to another type.
    EventCenter::AddListener("CloseGuide", CallBack(&b, &Listener::OneInt));
    EventCenter::Broadcast("CloseGuide", 9);
    EXPECT_EQ(log, (std::vector<std::string>{"b(9)"}));
}

TEST_F(EventCenterTest, RemovingAnUnregisteredCallbackChangesNothing) {
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&b, &Listener::OneInt));
    // Neither another object with the same method nor the same object with another method matches.
    EXPECT_NO_THROW(EventCenter::RemoveListener("UpdateLevelPrg", CallBack(&c, &Listener::OneInt)));
    // The key matches the method's name and the owner is the same object, yet a bound callback is
    // not equal to a member callback, so a stays registered.
    EXPECT_NO_THROW(
        EventCenter::RemoveListener("UpdateLevelPrg", CallBack<int>::Bind(&a, "OneInt", [](int) {})));
    EventCenter::Broadcast("UpdateLevelPrg", 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a(4)", "b(4)"}));
}

TEST_F(EventCenterTest, DuplicateRegistrationsRunTwiceAndAreRemovedOneAtATime) {
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&b, &Listener::OneInt));
    // The same callback is added on both sides of b, so the order left after one removal tells
    // which copy went.
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::Broadcast("UpdateLevelPrg", 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a(1)", "b(1)", "a(1)"}));

    // The latest registration goes: a stays ahead of b.
    log.clear();
    EventCenter::RemoveListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::Broadcast("UpdateLevelPrg", 2);
    // Had the earliest copy been removed, the log would read b(2), a(2).
    EXPECT_EQ(log, (std::vector<std::string>{"a(2)", "b(2)"}));

    log.clear();
    EventCenter::RemoveListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::Broadcast("UpdateLevelPrg", 3);
    EXPECT_EQ(log, (std::vector<std::string>{"b(3)"}));
}

TEST_F(EventCenterTest, BoundCallablesAreRemovedByOwnerAndKey) {
    int owner = 0;
    EventCenter::AddListener("Event_UpdateLoadingPrg",
                             CallBack<float>::Bind(&owner, "bar", [this](float v) { a.OneFloat(v); }));
    EventCenter::AddListener("Event_UpdateLoadingPrg",
                             CallBack<float>::Bind(&owner, "text", [this](float v) { b.OneFloat(v); }));
    // The lambda given here is empty and differs from the registered one; owner and key are enough
    // to find it. The second listener has the same owner but another key, so it remains.
    EventCenter::RemoveListener("Event_UpdateLoadingPrg", CallBack<float>::Bind(&owner, "bar", [](float) {}));
    EventCenter::Broadcast("Event_UpdateLoadingPrg", 0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"b(0.250000)"}));
}

TEST_F(EventCenterTest, RemoveAllListenerRemovesEveryListenerAtOnce) {
    EventCenter::AddListener("OnPage", CallBack(&a, &Listener::OneBool));
    EventCenter::AddListener("OnPage", CallBack(&b, &Listener::OneBool));
    EventCenter::RemoveAllListener("OnPage");
    // The listeners took a bool, so this int would have been refused had the entry still existed.
    EventCenter::Broadcast("OnPage", 1);  // no entry any more, so no type check either
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(FailureOf([] { EventCenter::RemoveAllListener("OnPage"); }), "移除监听错误:没有事件码OnPage");
}

TEST_F(EventCenterTest, ListenerRemovingItselfIsCalledThisTimeOnly) {
    struct SelfRemover {
        int calls = 0;
        void Run() {
            ++calls;
            EventCenter::RemoveListener("ShowGuide_2", CallBack(this, &SelfRemover::Run));
        }
    } remover;
    // The remover is placed ahead of a, so its removal happens while a is still waiting for its
    // turn. If the running broadcast walked the live list, a could be skipped.
    EventCenter::AddListener("ShowGuide_2", CallBack(&remover, &SelfRemover::Run));
    EventCenter::AddListener("ShowGuide_2", CallBack(&a, &Listener::None));

    EventCenter::Broadcast("ShowGuide_2");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a()"}));

    // The second round confirms that the removal took effect: the remover's count stays at 1 while
    // a runs again.
    EventCenter::Broadcast("ShowGuide_2");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a()", "a()"}));
}

TEST_F(EventCenterTest, ChangesDuringABroadcastApplyToTheNextOne) {
    // a's turn adds c and clears the whole event; b, already in this broadcast's list, still runs.
    auto first = CallBack<>::Bind(&a, "first", [this] {
        a.None();
        EventCenter::RemoveAllListener("OnFoldSettingEvent");
        EventCenter::AddListener("OnFoldSettingEvent", CallBack(&c, &Listener::None));
    });
    EventCenter::AddListener("OnFoldSettingEvent", first);
    EventCenter::AddListener("OnFoldSettingEvent", CallBack(&b, &Listener::None));

    EventCenter::Broadcast("OnFoldSettingEvent");
    EXPECT_EQ(log, (std::vector<std::string>{"a()", "b()"}));

    log.clear();
    // The changes made in the first round now hold: a and b are gone, and c, added while that
    // round was running, gets its first call.
    EventCenter::Broadcast("OnFoldSettingEvent");
    EXPECT_EQ(log, (std::vector<std::string>{"c()"}));
}

TEST_F(EventCenterTest, EveryListenerGetsTheValuesTheBroadcastStartedWith) {
    int wave = 1;
    // The first listener changes the very variable that was passed to the broadcast. The second
    // still receives 1, so the arguments are copied when the broadcast starts; passing references
    // on would deliver 99.
    EventCenter::AddListener("UpdateLevelPrg",
                             CallBack<int>::Bind(&wave, "bump", [&wave](int) { wave = 99; }));
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    EventCenter::Broadcast("UpdateLevelPrg", wave);
    EXPECT_EQ(log, (std::vector<std::string>{"a(1)"}));
}

TEST_F(EventCenterTest, ListenerExceptionStopsTheBroadcastAndReachesTheSender) {
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&a, &Listener::OneInt));
    // Throws for negative values only, so the same registration can show both a stopped broadcast
    // and a normal one.
    EventCenter::AddListener("UpdateLevelPrg", CallBack<int>::Bind(&b, "throw", [](int value) {
                                 if (value < 0) throw std::out_of_range("negative wave");
                             }));
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&c, &Listener::OneInt));

    // The listener's exception arrives with its own type, not wrapped in an EventCenterException.
    // By then a has run, while c, which stands after the thrower, has not.
    EXPECT_THROW(EventCenter::Broadcast("UpdateLevelPrg", -1), std::out_of_range);
    EXPECT_EQ(log, (std::vector<std::string>{"a(-1)"}));

    // The table is untouched by the failure.
    log.clear();
    // The thrower is still registered and accepts 1 silently, so the broadcast passes it and
    // reaches c.
    EventCenter::Broadcast("UpdateLevelPrg", 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a(1)", "c(1)"}));
}
