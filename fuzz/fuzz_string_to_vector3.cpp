// The vector texts of map files ("(1500, 0, -2500)"): CommonTools::StringToVector3.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/common_tools.h"
#include "fuzz_common.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        // The result is dropped: the target looks only for crashes and for exceptions other than
        // std::invalid_argument, the accepted refusal.
        CommonTools::StringToVector3(fuzz::AsText(data, size));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
