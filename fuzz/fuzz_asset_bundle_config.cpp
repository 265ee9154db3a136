// The binary AssetBundleConfig record the game loads at start: BinarySerializeOption::FromBinary, which
// refuses bad bytes with null and a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "binary_record.h"
#include "fuzz_common.h"
#include "resources/asset_bundle_config.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadBinaryRecord<AssetBundleConfig>(data, size);
    return 0;
}
