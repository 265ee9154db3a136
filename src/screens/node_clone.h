#pragma once

#include <memory>

namespace engine {
class Node;
class NodeTemplate;
}  // namespace engine

namespace cubefill {

// Copies of a node built at run time (progress marks, level buttons): the node is captured once as a
// template, and each copy is instantiated from it under a parent, keeping the source's local transform.
class NodeCloner {
  public:
    NodeCloner();
    ~NodeCloner();
    NodeCloner(const NodeCloner&) = delete;
    NodeCloner& operator=(const NodeCloner&) = delete;

    // Captures `source` now (again if it was captured before); false when it cannot be captured.
    bool Capture(const engine::Node* source);
    bool Captured() const { return template_ != nullptr; }
    // A new copy under parent, or null (logged) when nothing is captured or the copy fails.
    engine::Node* Clone(engine::Node* parent) const;

  private:
    std::unique_ptr<engine::NodeTemplate> template_;
};

}  // namespace cubefill
