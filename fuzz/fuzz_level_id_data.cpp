// The binary LevelIdData record the game loads at start: BinarySerializeOption::FromBinary, which refuses
// bad bytes with null and a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "binary_record.h"
#include "fuzz_common.h"
#include "leveldata/level_id_data.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<LevelIdData> record = fuzz::ReadBinaryRecord<LevelIdData>(data, size);
    if (!record) return 0;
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
