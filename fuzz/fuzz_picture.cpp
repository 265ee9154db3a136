// Level pictures (content/pictures/*.txt) as the level generator reads them: ParsePicture.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        // A std::runtime_error is the accepted refusal and is swallowed below; other exception
        // types escape and stop the fuzzer.
        const Picture p = ParsePicture("fuzz.txt", std::string(fuzz::AsText(data, size)));
        // Accepted widths run from 1 to 21, and heights go no higher than 21.
        if (p.Width() > 21 || p.Height() > 21 || p.Width() == 0)
            fuzz::Fault("an accepted picture off the board");
        for (const std::string& row : p.rows)
            if (static_cast<int>(row.size()) != p.Width()) fuzz::Fault("accepted rows of different widths");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
