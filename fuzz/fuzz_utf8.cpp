// The UTF-8 decoder every displayed text goes through (engine::DecodeUtf8) and its encoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/utf8.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    const std::u32string decoded = engine::DecodeUtf8(text);
    if (decoded.size() > text.size()) fuzz::Fault("more code points than bytes");
    bool replaced = false;
    for (char32_t c : decoded) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            fuzz::Fault("decoded a value that is not a code point");
        replaced = replaced || c == engine::kReplacementChar;
    }
    const std::string encoded = engine::EncodeUtf8(decoded);
    // Valid UTF-8 comes back byte for byte; anything decoded re-decodes to itself.
    if (!replaced && encoded != text) fuzz::Fault("valid UTF-8 does not round-trip");
    if (engine::DecodeUtf8(encoded) != decoded) fuzz::Fault("decoded text does not re-decode to itself");
    return 0;
}
