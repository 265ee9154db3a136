#include "core/event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_events.h"

using namespace cubefill;

namespace {

// What a declaration accepts, asked of the compiler: a wrong payload must not compile.
template <typename E, typename... Payload>
concept CanBroadcast = requires(const E& event, const Payload&... payload) {
    event.Broadcast(payload...);
};
template <typename E, typename T, typename Method>
concept CanListen = requires(const E& event, T* target, Method method) {
    event.Listen(target, method);
};

struct Receiver {
    std::vector<std::string>* log = nullptr;
    void Page(bool isLeft) { log->push_back(isLeft ? "left" : "right"); }
    void Wave(int index) { log->push_back("wave " + std::to_string(index)); }
    void Counted(int) {}
    void Guide(const Vector3& from, Vector3 to) { log->push_back(std::to_string(from.x + to.z)); }
};

static_assert(CanBroadcast<decltype(events::OnPage), bool>);
static_assert(!CanBroadcast<decltype(events::OnPage), int>);
static_assert(!CanBroadcast<decltype(events::OnPage)>);
static_assert(!CanBroadcast<decltype(events::OnPage), bool, bool>);
static_assert(CanBroadcast<decltype(events::UpdateLoadingPrg), float>);
static_assert(!CanBroadcast<decltype(events::UpdateLoadingPrg), double>);
static_assert(!CanBroadcast<decltype(events::UpdateLoadingPrg), int>);
static_assert(CanBroadcast<decltype(events::SetDefultLevelPrg), int, int>);
static_assert(!CanBroadcast<decltype(events::SetDefultLevelPrg), int>);
static_assert(CanBroadcast<decltype(events::LevelLoadFailed), std::string>);
static_assert(!CanBroadcast<decltype(events::LevelLoadFailed), int>);
static_assert(CanBroadcast<decltype(events::ShowGuide_1), Vector3, Vector3>);
static_assert(CanBroadcast<decltype(events::CloseGuide)>);
static_assert(!CanBroadcast<decltype(events::CloseGuide), int>);

static_assert(CanListen<decltype(events::OnPage), Receiver, void (Receiver::*)(bool)>);
static_assert(!CanListen<decltype(events::OnPage), Receiver, void (Receiver::*)(int)>);
static_assert(!CanListen<decltype(events::UpdateLevelPrg), Receiver, void (Receiver::*)(bool)>);
static_assert(
    CanListen<decltype(events::ShowGuide_1), Receiver, void (Receiver::*)(const Vector3&, Vector3)>);
static_assert(!CanListen<decltype(events::ShowGuide_1), Receiver, void (Receiver::*)(int)>);

class EventTest : public ::testing::Test {
  protected:
    void SetUp() override { EventCenter::ClearForTesting(); }
    void TearDown() override { EventCenter::ClearForTesting(); }

    std::vector<std::string> log;
    Receiver receiver{&log};
};

// The names on the bus are the ones the statistics and the stored names know.
TEST_F(EventTest, EveryGameEventKeepsItsNameOnTheBus) {
    const std::vector<std::pair<std::string_view, std::string_view>> names = {
        {events::UpdateLoadingPrg.Name(), "Event_UpdateLoadingPrg"},
        {events::PreStartGame.Name(), "Event_PreStartGame"},
        {events::SetDefultLevelPrg.Name(), "SetDefultLevelPrg"},
        {events::UpdateLevelPrg.Name(), "UpdateLevelPrg"},
        {events::ShowPraise.Name(), "Event_ShowPraise"},
        {events::ShowGuide_1.Name(), "ShowGuide_1"},
        {events::ShowGuide_2.Name(), "ShowGuide_2"},
        {events::CloseGuide.Name(), "CloseGuide"},
        {events::OnFoldSettingEvent.Name(), "OnFoldSettingEvent"},
        {events::OnPage.Name(), "OnPage"},
        {events::LevelLoadFailed.Name(), "Event_LevelLoadFailed"},
        {events::SaveFailed.Name(), "Event_SaveFailed"},
    };
    for (const auto& [declared, expected] : names) EXPECT_EQ(declared, expected);
}

TEST_F(EventTest, ATypedBroadcastReachesMethodAndCallableListenersInOrder) {
    Subscription method = events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave);
    Subscription callable =
        events::UpdateLevelPrg.Listen([&](int index) { log.push_back(std::to_string(index)); });
    Subscription guide = events::ShowGuide_1.Listen(&receiver, &Receiver::Guide);
    events::UpdateLevelPrg.Broadcast(3);
    events::ShowGuide_1.Broadcast(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 2.5f));
    EXPECT_EQ(log, (std::vector<std::string>{"wave 3", "3", std::to_string(3.5f)}));
}

// The typed face and the string-keyed bus are one bus: a listener of either hears a sender of either.
TEST_F(EventTest, TypedAndStringKeyedUsesMeetOnTheSameName) {
    Subscription token = events::OnPage.Listen(&receiver, &Receiver::Page);
    EventCenter::Broadcast("OnPage", true);
    EventCenter::AddListener("OnPage",
                             CallBack<bool>::Bind(this, "raw", [&](bool) { log.push_back("raw"); }));
    events::OnPage.Broadcast(false);
    EXPECT_EQ(log, (std::vector<std::string>{"left", "right", "raw"}));
}

TEST_F(EventTest, ATokenRemovesItsListenerWhenItGoes) {
    Subscription stays = events::UpdateLevelPrg.Listen([&](int) { log.push_back("stays"); });
    {
        Subscription scoped = events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave);
        EXPECT_TRUE(scoped.Active());
        events::UpdateLevelPrg.Broadcast(1);
    }
    events::UpdateLevelPrg.Broadcast(2);
    EXPECT_EQ(log, (std::vector<std::string>{"stays", "wave 1", "stays"}));

    // The last token gone, the name leaves the table: it can be taken with another payload again.
    stays.Reset();
    EXPECT_FALSE(stays.Active());
    EXPECT_NO_THROW(EventCenter::AddListener("UpdateLevelPrg", CallBack<bool>(&receiver, &Receiver::Page)));
}

TEST_F(EventTest, AMovedTokenKeepsTheOneRegistration) {
    std::optional<Subscription> first(events::OnPage.Listen(&receiver, &Receiver::Page));
    Subscription second = std::move(*first);
    first.reset();  // the moved-from token removes nothing
    events::OnPage.Broadcast(true);
    Subscription third;
    third = std::move(second);
    events::OnPage.Broadcast(false);
    third = Subscription();  // assigning over a token removes what it held
    events::OnPage.Broadcast(true);
    EXPECT_EQ(log, (std::vector<std::string>{"left", "right"}));
}

// Two tokens for the same object and method are two registrations; each token removes one.
TEST_F(EventTest, TwoTokensForOneMethodRemoveOneRegistrationEach) {
    Subscription a = events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave);
    Subscription b = events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave);
    a.Reset();
    events::UpdateLevelPrg.Broadcast(7);
    EXPECT_EQ(log, (std::vector<std::string>{"wave 7"}));
}

// Tokens outlive the table in tests (a fixture empties it before its world, and the panels in it, go)
// and may find their whole list removed: they go quietly and touch nobody else's registration.
TEST_F(EventTest, ATokenSurvivesItsListBeingRemovedOrTheTableEmptied) {
    std::optional<Subscription> removedWithList(events::UpdateLevelPrg.Listen(&receiver, &Receiver::Counted));
    EventCenter::RemoveAllListener("UpdateLevelPrg");
    EXPECT_NO_THROW(removedWithList.reset());

    std::optional<Subscription> beforeClear(events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave));
    EventCenter::ClearForTesting();
    EXPECT_FALSE(beforeClear->Active());
    // The same object and method registered again after the table was emptied: the old token leaves it.
    EventCenter::AddListener("UpdateLevelPrg", CallBack(&receiver, &Receiver::Wave));
    EXPECT_NO_THROW(beforeClear.reset());
    events::UpdateLevelPrg.Broadcast(4);
    EXPECT_EQ(log, (std::vector<std::string>{"wave 4"}));
}

// A name taken with another payload since the token was made (its list removed meanwhile) is left alone.
TEST_F(EventTest, ATokenLeavesANameRetakenWithAnotherPayload) {
    std::optional<Subscription> token(events::UpdateLevelPrg.Listen(&receiver, &Receiver::Wave));
    EventCenter::RemoveAllListener("UpdateLevelPrg");
    EventCenter::AddListener("UpdateLevelPrg", CallBack<bool>(&receiver, &Receiver::Page));
    EXPECT_NO_THROW(token.reset());
    EventCenter::Broadcast("UpdateLevelPrg", true);
    EXPECT_EQ(log, (std::vector<std::string>{"left"}));
}

// A listener whose token goes while a broadcast runs is still called in that broadcast, not after.
TEST_F(EventTest, ATokenResetDuringABroadcastTakesEffectFromTheNext) {
    Subscription self;
    self = events::CloseGuide.Listen([&] {
        log.push_back("called");
        self.Reset();
    });
    Subscription other = events::CloseGuide.Listen([&] { log.push_back("other"); });
    events::CloseGuide.Broadcast();
    events::CloseGuide.Broadcast();
    EXPECT_EQ(log, (std::vector<std::string>{"called", "other", "other"}));
}

}  // namespace
