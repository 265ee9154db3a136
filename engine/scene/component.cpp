/*
 * Connects a component to the world of its node: enabling, destruction and routines are handed on
 * to that world, which does the actual work. The node pointer is the only route there, so most
 * calls need the component to be attached first.
 */
#include "engine/scene/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {

Component::~Component() = default;

// Needs an attached component; there is no fallback for a missing node.
World& Component::GetWorld() const {
    return node_->GetWorld();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && node_ && node_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || IsDestroyed()) return;
    enabled_ = enabled;
    if (node_) node_->GetWorld().RequestRedrawOf(node_);
    // Before Awake, or under an inactive node, only the flag changes and no callback is due.
    if (awoken_ && node_->ActiveInHierarchy()) node_->GetWorld().NotifyActivation(this, enabled);
}

void Component::Destroy() {
    if (node_) node_->GetWorld().Destroy(this);
}

RoutineId Component::StartRoutine(Routine routine) {
    return GetWorld().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    GetWorld().StopRoutine(id);
}

void Component::StopAllRoutines() {
    GetWorld().StopRoutinesOf(this);
}

std::string Component::TypeName() const {
    // The class is polymorphic, so typeid sees the derived type.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates with malloc, and the name has been copied by now; freeing null after
    // a failure is harmless.
    std::free(demangled);
    // Namespaces say nothing in a log line or a template.
    if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(pos + 2);
    return name;
}

}  // namespace engine
