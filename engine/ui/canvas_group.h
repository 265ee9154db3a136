#pragma once

#include "engine/scene/component.h"

namespace engine {

class Node;

// Fades and locks a whole subtree of UI. Groups nest: alphas multiply and the flags combine with AND,
// up to and including the first group that ignores its parents.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;    // buttons below stay disabled while false
    bool blocksRaycasts = true;  // graphics below are not hit while false
    bool ignoreParentGroups = false;

    uint64_t VisualHash() const override;
};

struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// The combined effect of the enabled groups on a node and its ancestors.
GroupState ResolveCanvasGroups(const Node* node);
// One more level of the walk: the state below a node carrying these groups.
GroupState ApplyGroup(const GroupState& outer, const CanvasGroup& group);

}  // namespace engine
