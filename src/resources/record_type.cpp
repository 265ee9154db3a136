#include "resources/record_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace cubefill {

std::string RecordTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Record files and messages carry the record's own name, as they did before the game had a namespace.
    constexpr std::string_view kProjectPrefix = "cubefill::";
    if (std::string_view(name).starts_with(kProjectPrefix)) name.erase(0, kProjectPrefix.size());
    return name;
}

}  // namespace cubefill
