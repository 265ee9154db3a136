#include "engine/templates/template_capture.h"

#include <vector>

#include "engine/scene/node.h"

namespace engine::template_capture {
namespace {

thread_local const Node* g_root = nullptr;

// A child's segment: its name when that finds it (the first live sibling of the name, and a name a
// path can carry), otherwise "#<index among live siblings>".
std::string Segment(const Node* node) {
    const Node* parent = node->Parent();
    const std::string& name = node->Name();
    long live = 0, index = -1;
    bool firstOfName = true;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        const Node* sibling = parent->GetChild(i);
        if (sibling->IsDestroyed()) continue;
        if (sibling == node) index = live;
        if (index < 0 && sibling->Name() == name) firstOfName = false;
        ++live;
    }
    bool nameWorks =
        firstOfName && !name.empty() && name.find('/') == std::string::npos && name.front() != '#';
    return nameWorks ? name : "#" + std::to_string(index);
}

}  // namespace

Scope::Scope(const Node* root) : previous_(g_root) {
    g_root = root;
}

Scope::~Scope() {
    g_root = previous_;
}

bool PathOf(const Node* node, std::string* path) {
    if (!g_root || !node || node->IsDestroyed()) return false;
    if (node != g_root && !node->IsChildOf(g_root)) return false;
    std::vector<std::string> segments;
    for (const Node* at = node; at != g_root; at = at->Parent()) segments.push_back(Segment(at));
    path->clear();
    for (size_t i = segments.size(); i-- > 0;) {
        if (!path->empty()) *path += '/';
        *path += segments[i];
    }
    return true;
}

}  // namespace engine::template_capture
