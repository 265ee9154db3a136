/*
 * Ties the review card in the scene to the local review flow. Waking hides the card, wires both
 * buttons to Close and installs the view as the current dialog. Showing stores the caller's
 * callback, which a button press or the view's destruction later runs.
 */
#include "ads/review_dialog_view.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"

namespace cubefill {

namespace {

engine::Button* ButtonAt(engine::Node* root, const char* path) {
    engine::Node* node = root->Find(path);
    return node ? node->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

void ReviewDialogView::Awake() {
    engine::Node* dialog = GetNode()->Find("Dialog");
    if (!dialog) {
        engine::Log::Error("the review prompt has no \"Dialog\" node; the review dialog cannot show");
        return;
    }
    dialog->SetActive(false);
    if (engine::Button* rate = ButtonAt(GetNode(), "Dialog/Card/btn_Rate"))
        rate->onClick.AddListener([this] { Close("rate"); });
    if (engine::Button* later = ButtonAt(GetNode(), "Dialog/Card/btn_Later"))
        later->onClick.AddListener([this] { Close("later"); });
    // Reached only when the "Dialog" node exists; otherwise the early return leaves the installed
    // dialog as it was.
    LocalReviewManager::SetDialog(this);
}

void ReviewDialogView::OnDestroy() {
    // A newer prompt may have installed its own dialog already.
    if (LocalReviewManager::Dialog() == this) LocalReviewManager::SetDialog(nullptr);
    // A flow still waiting on this dialog must not wait for ever.
    if (auto done = std::move(onClosed_)) done();
}

void ReviewDialogView::ShowReviewDialog(std::function<void()> onClosed) {
    onClosed_ = std::move(onClosed);
    lastChoice_ = "";
    // Without the node there is nothing to close, so the else branch reports the closing at once.
    if (engine::Node* dialog = GetNode()->Find("Dialog")) {
        dialog->SetActive(true);
    } else if (auto done = std::move(onClosed_)) {
        done();
    }
}

bool ReviewDialogView::IsShowing() const {
    engine::Node* dialog = GetNode()->Find("Dialog");
    return dialog && dialog->ActiveSelf();
}

void ReviewDialogView::Close(const char* choice) {
    lastChoice_ = choice;
    if (engine::Node* dialog = GetNode()->Find("Dialog")) dialog->SetActive(false);
    // Moved to a local before the call, so a callback that shows the dialog again can store a new
    // one.
    if (auto done = std::move(onClosed_)) done();
}

}  // namespace cubefill
