/*
 * Runs the review flow locally: a request is finished when it is returned, while a launch stays
 * open until the installed dialog reports its closing.
 */
#include "ads/review_manager.h"

#include "ads/events_db.h"

namespace cubefill {

namespace {
ReviewDialog* gDialog = nullptr;
constexpr const char* kService = "review";
}  // namespace

void LocalReviewManager::SetDialog(ReviewDialog* dialog) {
    gDialog = dialog;
}

ReviewDialog* LocalReviewManager::Dialog() {
    return gDialog;
}

std::shared_ptr<ReviewRequestOperation> LocalReviewManager::RequestReviewFlow() {
    EventsDb::Shared().Record(kService, "request", "");
    auto operation = std::make_shared<ReviewRequestOperation>();
    operation->Info.Token = "local";
    operation->Done = true;
    return operation;
}

std::shared_ptr<ReviewLaunchOperation> LocalReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
    EventsDb::Shared().Record(kService, "launch", info.Token);
    auto operation = std::make_shared<ReviewLaunchOperation>();
    // With no dialog nothing would ever set Done, so a waiting routine would hang.
    if (!gDialog) {
        operation->Done = true;
        return operation;
    }
    // Weak, so a dialog that keeps the callback does not keep alive an operation its caller has
    // dropped.
    std::weak_ptr<ReviewLaunchOperation> weak = operation;
    gDialog->ShowReviewDialog([weak] {
        if (auto op = weak.lock()) op->Done = true;
    });
    return operation;
}

}  // namespace cubefill
