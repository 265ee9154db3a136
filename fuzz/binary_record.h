#pragma once

// Reading a binary configuration record the way the game does, with the checks every record's fuzz
// target makes on what the reader accepts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "fuzz_common.h"
#include "resources/binary_serialize_option.h"

using namespace cubefill;

namespace fuzz {

template <class Record>
std::unique_ptr<Record> ReadBinaryRecord(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<Record> record = BinarySerializeOption::FromBinary<Record>(std::span(data, size), &error);
    if (!record) {
        if (error.empty()) Fault("refused without a reason");
        return nullptr;
    }
    // What was accepted must write back to the very same bytes (a stream of the other byte order comes
    // back in this machine's): anything else means the reader took what no writer produced.
    const std::string again = BinarySerializeOption::ToBinary(*record);
    if (static_cast<uint8_t>(again[0]) == data[0]) {
        if (again != AsText(data, size)) Fault("accepted bytes do not write back the same");
    } else {
        auto reread = BinarySerializeOption::FromBinary<Record>(
            std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size()), &error);
        if (!reread || BinarySerializeOption::ToBinary(*reread) != again)
            Fault("a byte-swapped record does not read back");
    }
    return record;
}

}  // namespace fuzz
