#pragma once

#include <string>
#include <typeinfo>

namespace cubefill {

// Readable C++ name of a type ("LevelIdData"), used to tag stored records and in error messages.
std::string RecordTypeName(const std::type_info& type);

template <class T>
std::string RecordTypeName() {
    return RecordTypeName(typeid(T));
}

}  // namespace cubefill
