// The binary LevelIdData record the game loads at start: BinarySerializeOption::FromBinary, which refuses
// bad bytes with null and a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "leveldata/level_id_data.h"
#include "resources/binary_serialize_option.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<LevelIdData> record =
        BinarySerializeOption::FromBinary<LevelIdData>(std::span(data, size), &error);
    if (!record) {
        if (error.empty()) fuzz::Fault("refused without a reason");
        return 0;
    }
    // What was accepted must write back to the very same bytes (a stream of the other byte order comes
    // back in this machine's): anything else means the reader took what no writer produced.
    const std::string again = BinarySerializeOption::ToBinary(*record);
    if (static_cast<uint8_t>(again[0]) == data[0]) {
        if (again != fuzz::AsText(data, size)) fuzz::Fault("accepted bytes do not write back the same");
    } else {
        auto reread = BinarySerializeOption::FromBinary<LevelIdData>(
            std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size()), &error);
        if (!reread || BinarySerializeOption::ToBinary(*reread) != again)
            fuzz::Fault("a byte-swapped record does not read back");
    }
    // The lookups the level flow makes after loading.
    record->Init();
    for (const LevelIDBase& row : record->AllLevelIdList) {
        try {
            record->FindLevelIdDetailsByID(row.Id);
        } catch (const std::out_of_range&) {
        }
    }
    for (const LevelGroupBase& row : record->AllLevelGroupList) {
        int index = -1;
        try {
            record->FindCurrNames(row.CnName, index);
        } catch (const std::out_of_range&) {
        }
    }
    record->GetAllBoothPrefabName();
    return 0;
}
