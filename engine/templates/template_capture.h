#pragma once

#include <string>

namespace engine {
class Node;
}

// The root of the template NodeTemplate::Capture is writing, so components can write references to
// nodes as paths relative to it. Internal to the assets layer.
namespace engine::template_capture {

class Scope {
  public:
    explicit Scope(const Node* root);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const Node* previous_;
};

// The template path of `node` below the current capture root ("" for the root itself). False when no
// capture runs or the node is not in the captured tree.
bool PathOf(const Node* node, std::string* path);

}  // namespace engine::template_capture
