#pragma once

#include <string_view>

#include "engine/scene/node.h"

namespace cubefill {

// Scene-node lookups and re-parenting for UI code.
class NodeHelper {
  public:
    // A direct child (or slash path) first; otherwise each child, in order, searched the same way
    // recursively, so a shallow match under an earlier child wins. Null when nothing matches.
    static engine::Node* Find(engine::Node* parent, std::string_view childName);

    template <class T>
    static T* GetComponent(engine::Node* parent, std::string_view childName) {
        engine::Node* node = Find(parent, childName);
        return node ? node->GetComponent<T>() : nullptr;
    }

    // Replaces every T on the found node with one new T.
    template <class T>
    static T* AddComponent(engine::Node* parent, std::string_view childName) {
        engine::Node* node = Find(parent, childName);
        if (!node) return nullptr;
        while (T* old = node->GetComponent<T>()) old->Destroy();  // reads as absent at once
        return node->AddComponent<T>();
    }

    // Re-parents child under parent with an identity local transform.
    static void SetParent(engine::Node* parent, engine::Node* child);
};

}  // namespace cubefill
