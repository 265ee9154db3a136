/*
 * Runs the store review as a coroutine: it takes a manager from the replaceable factory, requests
 * the review info, waits, launches the review with that info and waits again. A missing manager or
 * a failed request ends the routine without a retry.
 */
#include "ads/in_app_review.h"

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace cubefill {

namespace {

InAppReview::ManagerFactory& Factory() {
    // Built on first use, so a factory can be set whatever order static initialisation runs in.
    static InAppReview::ManagerFactory factory;
    return factory;
}

}  // namespace

void InAppReview::SetManagerFactory(ManagerFactory factory) {
    Factory() = std::move(factory);
}

void InAppReview::Start() {
    if (engine::Application::GetInternetReachability() == engine::InternetReachability::NotReachable) return;
    engine::Log::Info("11111111111111111111111111111111111111111111");
    StartRoutine(ReviewRoutine());
}

// Unlike Start, this does not check reachability first.
void InAppReview::OpenReview() {
    StartRoutine(ReviewRoutine());
}

engine::Routine InAppReview::ReviewRoutine() {
    // Held in the coroutine frame, so the manager stays alive across both waits.
    std::unique_ptr<ReviewManager> manager = Factory() ? Factory()() : std::make_unique<LocalReviewManager>();
    if (!manager) co_return;
    std::shared_ptr<ReviewRequestOperation> request = manager->RequestReviewFlow();
    co_await engine::WaitFor(request);
    if (!request) co_return;
    if (!request->Error.empty()) {
        engine::Log::Info("requestFlowOperation:" + request->Error);
        co_return;
    }
    std::shared_ptr<ReviewLaunchOperation> launch = manager->LaunchReviewFlow(request->Info);
    co_await engine::WaitFor(launch);
    if (launch && launch->Error.empty()) engine::Log::Info("open review over !");
}

}  // namespace cubefill
