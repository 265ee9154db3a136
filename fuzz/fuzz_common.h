#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"

// Helpers shared by the fuzz targets.
namespace fuzz {

// Every rejected input logs a line; printing them would slow the fuzzer down to the terminal's pace.
// FUZZ_LOG=1 keeps the console on when replaying one input by hand.
inline void QuietLog() {
    const char* keep = std::getenv("FUZZ_LOG");
    if (!keep || std::string_view(keep) != "1") engine::Log::SetConsoleEnabled(false);
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A broken promise of the code under test: reported like a sanitizer finding, so the fuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
    std::fprintf(stderr, "fuzz target invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
