/*
 * Finds nodes by name below a parent and resets the local transform of nodes it re-parents.
 */
#include "ui/node_helper.h"

namespace cubefill {

engine::Node* NodeHelper::Find(engine::Node* parent, std::string_view childName) {
    if (!parent || parent->IsDestroyed()) return nullptr;
    // With A/B/x and C/x below the parent, asking for "x" returns the one under A, whose subtree
    // is searched completely before C.
    if (engine::Node* direct = parent->Find(childName)) return direct;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        engine::Node* child = parent->GetChild(i);
        if (!child || child->IsDestroyed()) continue;
        if (engine::Node* hit = Find(child, childName)) return hit;
    }
    return nullptr;
}

void NodeHelper::SetParent(engine::Node* parent, engine::Node* child) {
    if (!child || child->IsDestroyed()) return;
    child->SetParent(parent, false);
    child->SetLocalPosition(glm::vec3(0.0f));
    child->SetLocalScale(glm::vec3(1.0f));
    child->SetLocalEulerAngles(glm::vec3(0.0f));
}

}  // namespace cubefill
