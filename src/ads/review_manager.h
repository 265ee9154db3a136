#pragma once

#include <functional>
#include <memory>
#include <string>

namespace cubefill {

// The platform's in-app review flow: a request that yields review information, then a launch that
// shows the dialog. Both are asynchronous operations a routine waits for; an empty error means none.
struct ReviewInfo {
    std::string Token;
};

struct ReviewRequestOperation {
    bool Done = false;
    std::string Error;
    ReviewInfo Info;
    bool IsDone() const { return Done; }
};

struct ReviewLaunchOperation {
    bool Done = false;
    std::string Error;
    bool IsDone() const { return Done; }
};

class ReviewManager {
  public:
    virtual ~ReviewManager() = default;
    virtual std::shared_ptr<ReviewRequestOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewLaunchOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

// The in-game review dialog; the UI layer implements it and calls onClosed when the player leaves it.
class ReviewDialog {
  public:
    virtual ~ReviewDialog() = default;
    virtual void ShowReviewDialog(std::function<void()> onClosed) = 0;
};

// The desktop review flow: the request succeeds at once, the launch shows the installed dialog and
// completes when it closes (at once when no dialog is installed). Requests and launches are recorded
// in the events database under the service "review".
class LocalReviewManager : public ReviewManager {
  public:
    // Not owned; null removes it.
    static void SetDialog(ReviewDialog* dialog);
    static ReviewDialog* Dialog();

    std::shared_ptr<ReviewRequestOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewLaunchOperation> LaunchReviewFlow(const ReviewInfo& info) override;
};

}  // namespace cubefill
