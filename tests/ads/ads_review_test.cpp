/*
 * Checks the in-app review flow step by step: the component asks its manager for a token, waits
 * for that operation, launches the review with the token and waits again before it logs the end.
 * ScriptedManager counts the calls and hands out operations whose Done flag the test sets, so the
 * test decides on which frame a step finishes. The fixture installs it as the manager factory
 * before a component is created. The last test removes the factory to run the local manager with a
 * dialog and reads the recorded events back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_test_support.h"
#include "ads/events_db.h"
#include "ads/in_app_review.h"
#include "engine/core/log.h"

using namespace cubefill;

namespace {

// A review flow whose operations finish when the test says so.
struct ScriptedReviews {
    // Errors go into an operation when it is created, so they must be set before the flow reaches
    // that step.
    std::string requestError;
    std::string launchError;
    int requests = 0;
    int launches = 0;
    // The latest operation of each kind, shared with the flow so the test can finish it. Null
    // until the flow has got that far.
    std::shared_ptr<ReviewRequestOperation> request;
    std::shared_ptr<ReviewLaunchOperation> launch;
};

// Holds just a reference to the script, so the counts and operations outlive any manager the
// factory makes.
class ScriptedManager : public ReviewManager {
  public:
    explicit ScriptedManager(ScriptedReviews& script) : script_(script) {}
    std::shared_ptr<ReviewRequestOperation> RequestReviewFlow() override {
        ++script_.requests;
        script_.request = std::make_shared<ReviewRequestOperation>();
        script_.request->Error = script_.requestError;
        // A fixed token that LaunchReviewFlow checks, which proves that the request's info is what
        // gets passed on.
        script_.request->Info.Token = "token";
        return script_.request;
    }
    std::shared_ptr<ReviewLaunchOperation> LaunchReviewFlow(const ReviewInfo& info) override {
        ++script_.launches;
        EXPECT_EQ(info.Token, "token");
        script_.launch = std::make_shared<ReviewLaunchOperation>();
        script_.launch->Error = script_.launchError;
        return script_.launch;
    }

  private:
    ScriptedReviews& script_;
};

constexpr const char* kOnline = "11111111111111111111111111111111111111111111";

struct ReviewTest : ::testing::Test {
    engine::World world;
    engine::ScopedLogCapture log;
    ScriptedReviews script;

    void SetUp() override {
        world.GetClock().UseSimulatedTime();
        // The factory is static and captures this fixture, so TearDown has to clear it before the
        // fixture is gone.
        InAppReview::SetManagerFactory([this] { return std::make_unique<ScriptedManager>(script); });
    }
    void TearDown() override { InAppReview::SetManagerFactory(nullptr); }
    // One frame after the component is added its start-up has run. When online the request has
    // then been made, and callers can use script.request at once.
    InAppReview* Open() {
        InAppReview* review = world.CreateNode("APPReview")->AddComponent<InAppReview>();
        world.RunFrames(1);
        return review;
    }
};

// Stores the callback instead of calling it, so the dialog counts as open until the test calls
// close.
struct Dialog : ReviewDialog {
    std::function<void()> close;
    void ShowReviewDialog(std::function<void()> onClosed) override { close = std::move(onClosed); }
};

}  // namespace

TEST_F(ReviewTest, AnOfflineDeviceNeverAsksAndLogsNothing) {
    adstest::ScopedReachability offline(engine::InternetReachability::NotReachable);
    Open();
    world.RunFrames(5);
    EXPECT_EQ(script.requests, 0);
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(ReviewTest, OnlineTheFlowIsRequestedThenLaunchedAndEachStepIsAwaited) {
    for (auto reach : {engine::InternetReachability::ReachableViaCarrier,
                       engine::InternetReachability::ReachableViaLocalArea}) {
        adstest::ScopedReachability online(reach);
        log->Clear();
        // Resets counts and operations, so the second kind of connection is measured from zero
        // like the first.
        script = {};
        Open();
        EXPECT_EQ(log->Count(engine::LogSeverity::Info, kOnline), 1u);
        ASSERT_EQ(script.requests, 1);
        world.RunFrames(3);
        EXPECT_EQ(script.launches, 0) << "waits for the request";
        script.request->Done = true;
        world.RunFrames(2);
        ASSERT_EQ(script.launches, 1);
        EXPECT_FALSE(log->Contains("open review over !"));
        script.launch->Done = true;
        world.RunFrames(2);
        EXPECT_EQ(log->Count(engine::LogSeverity::Info, "open review over !"), 1u);
    }
}

TEST_F(ReviewTest, RequestAndLaunchErrorsEndTheFlowQuietly) {
    adstest::ScopedReachability online(engine::InternetReachability::ReachableViaLocalArea);
    script.requestError = "PlayStoreNotFound";
    Open();
    script.request->Done = true;
    world.RunFrames(3);
    EXPECT_EQ(script.launches, 0);
    EXPECT_EQ(log->Count(engine::LogSeverity::Info, "requestFlowOperation:"), 1u);
    EXPECT_TRUE(log->Contains("requestFlowOperation:PlayStoreNotFound"));

    log->Clear();
    script = {};
    // Has to follow the reset, which would wipe it.
    script.launchError = "ReviewNotShown";
    InAppReview* review = world.CreateNode("APPReview")->AddComponent<InAppReview>();
    world.RunFrames(1);
    script.request->Done = true;
    world.RunFrames(2);
    script.launch->Done = true;
    world.RunFrames(2);
    EXPECT_FALSE(log->Contains("open review over !"));
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);

    // Start-up made one request since the reset and this call makes the second. No frame runs in
    // between, so OpenReview sends its request at once.
    review->OpenReview();
    EXPECT_EQ(script.requests, 2) << "OpenReview runs the flow again";
}

TEST_F(ReviewTest, TheLocalFlowWaitsForTheDialogAndIsRecorded) {
    adstest::TempSaveFolder folder;
    adstest::ScopedReachability online(engine::InternetReachability::ReachableViaLocalArea);
    // Undoes the factory from SetUp before the component is opened, so that the local manager is
    // used.
    InAppReview::SetManagerFactory(nullptr);
    Dialog dialog;
    LocalReviewManager::SetDialog(&dialog);
    Open();
    world.RunFrames(2);
    ASSERT_TRUE(dialog.close) << "the dialog is up";
    EXPECT_FALSE(log->Contains("open review over !"));
    dialog.close();
    world.RunFrames(2);
    // The dialog is a local variable, so the static pointer to it is cleared once the flow is
    // over.
    LocalReviewManager::SetDialog(nullptr);
    EXPECT_TRUE(log->Contains("open review over !"));
    // The comparison is exact: one record for each step, the request before the launch.
    std::vector<std::string> kinds;
    for (const EventRecord& e : EventsDb::Shared().ReadAll("review")) kinds.push_back(e.Kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"request", "launch"}));
}
