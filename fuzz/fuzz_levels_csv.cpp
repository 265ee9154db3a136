// The level catalogue source (content/levels.csv) as the level generator reads it: ParseCsv.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ParseCsv("fuzz.csv", std::string(fuzz::AsText(data, size)));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
