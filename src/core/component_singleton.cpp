/*
 * Demangles a type's name and drops its namespaces, falling back to the raw name.
 */
#include "core/component_singleton.h"

#include <cxxabi.h>

#include <cstdlib>

namespace cubefill {

std::string SingletonName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Template names stay whole, since their last "::" may lie inside the arguments.
    if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(pos + 2);
    return name;
}

}  // namespace cubefill
