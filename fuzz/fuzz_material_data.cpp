// The material table: MaterialData::FromJson and the lookups the game makes on what it accepted.
#include <cstddef>
#include <cstdint>

#include "fuzz_common.h"
#include "leveldata/map_data.h"
#include "leveldata/material_data.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MaterialData table;
    try {
        table = MaterialData::FromJson(fuzz::AsText(data, size));
    } catch (const MapDataError&) {
        // The expected refusal. Any other exception type escapes and ends the run as a finding.
        return 0;
    }
    for (const auto& [name, path] : table.MatPath)
        if (table.GetPath(name) != path) fuzz::Fault("GetPath differs from the table");
    const std::string drawn = table.GetRandomPath();
    // An empty table has no path to compare with, so there the draw above only has to return.
    if (!table.MatPath.empty()) {
        bool found = false;
        // Compares paths, not names, so entries sharing a path all match.
        for (const auto& entry : table.MatPath) found = found || entry.second == drawn;
        if (!found) fuzz::Fault("GetRandomPath drew a key the table does not hold");
    }
    return 0;
}
