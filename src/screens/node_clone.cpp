/*
 * Turns a live node into a reusable template through JSON, then stamps copies from it; Capture has
 * to succeed before Clone can return anything.
 */
#include "screens/node_clone.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/templates/node_template.h"

namespace cubefill {

NodeCloner::NodeCloner() = default;
// Defined here, where NodeTemplate is a complete type, because unique_ptr needs that to delete it.
NodeCloner::~NodeCloner() = default;

bool NodeCloner::Capture(const engine::Node* source) {
    // The old template goes first, so a failed recapture leaves nothing to clone.
    template_.reset();
    if (!source) return false;
    nlohmann::json json = engine::NodeTemplate::Capture(source);
    if (json.is_null()) return false;
    std::string error;
    template_ = engine::NodeTemplate::FromJson(source->Name(), json, &error);
    if (!template_) engine::Log::Error("cannot copy the node " + source->Name() + ": " + error);
    return template_ != nullptr;
}

engine::Node* NodeCloner::Clone(engine::Node* parent) const {
    if (!template_ || !parent) return nullptr;
    std::string error;
    engine::Node* copy = template_->TryInstantiate(parent->GetWorld(), parent, &error);
    if (!copy) engine::Log::Error("cannot copy the node " + template_->Name() + ": " + error);
    return copy;
}

}  // namespace cubefill
