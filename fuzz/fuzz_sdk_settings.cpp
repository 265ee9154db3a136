// The SDK settings record shipped in the built-in resources: ParseSDKBundleConfig.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/sdk_bundle_config.h"
#include "fuzz_common.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto config = ParseSDKBundleConfig(std::string(fuzz::AsText(data, size)), &error);
    if (!config) {
        // A refusal is fine as long as the parser says why.
        if (error.empty()) fuzz::Fault("refused without a reason");
        return 0;
    }
    if (config->InserStartLevelNum < 1) fuzz::Fault("a start level below 1 was accepted");
    // Written as a negated >= because comparisons with NaN are false: a plain < 0 test would let
    // NaN through.
    if (!(config->Inser_cd_time >= 0)) fuzz::Fault("a negative or NaN cool-down was accepted");
    return 0;
}
