/*
 * Folds the canvas groups on a node and its ancestors into one alpha and two flags, collecting
 * them from the node upward and applying them from the top down.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/ui/scratch_vector.h"

namespace engine {

uint64_t CanvasGroup::VisualHash() const {
    return VisualHasher().Add(alpha).Add(ignoreParentGroups).Value();
}

GroupState ApplyGroup(const GroupState& outer, const CanvasGroup& group) {
    const float alpha = std::clamp(group.alpha, 0.0f, 1.0f);
    if (group.ignoreParentGroups) return {alpha, group.interactable, group.blocksRaycasts};
    return {outer.alpha * alpha, outer.interactable && group.interactable,
            outer.blocksRaycasts && group.blocksRaycasts};
}

GroupState ResolveCanvasGroups(const Node* node) {
    // Walk up to the first group that ignores its parents, then apply the groups top down. Buttons ask
    // this every frame, hence the reused list.
    ScratchVector<const CanvasGroup*> scratch;
    std::vector<const CanvasGroup*>& groups = *scratch;
    for (const Node* n = node; n; n = n->Parent()) {
        bool stop = false;
        // Backwards, so that the reversed pass below applies a node's groups in component order.
        // An ignoring group thus also drops those before it on its own node.
        for (size_t i = n->ComponentCount(); i-- > 0;) {
            auto* g = dynamic_cast<const CanvasGroup*>(n->GetComponentAt(i));
            if (!g || g->IsDestroyed() || !g->Enabled()) continue;
            groups.push_back(g);
            if (g->ignoreParentGroups) {
                stop = true;
                break;
            }
        }
        if (stop) break;
    }
    GroupState state;
    // With alphas 0.5 at the root, 0.8 on an ignoring group and 0.5 below it, the root is not
    // collected and the result is 0.8 * 0.5 = 0.4.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) state = ApplyGroup(state, **it);
    return state;
}

}  // namespace engine
