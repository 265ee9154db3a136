// Node templates (.prefab JSON): NodeTemplate::FromJson, then Validate, which instantiates an accepted
// template into a scratch world so every component reads its fields and every reference is bound.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/resources_folder.h"
#include "engine/engine_components.h"
#include "engine/templates/node_template.h"
#include "fuzz_common.h"
#include "resources/offline_data.h"
#include "ui/ui_framework_components.h"

using namespace cubefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    engine::RegisterEngineComponents();
    RegisterOfflineDataComponents();
    RegisterUIFrameworkComponents();
    // References must not reach the real data folder.
    engine::ResourcesFolder::SetFolder(
        (std::filesystem::temp_directory_path() / "cubefill-fuzz-empty" / "templates").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    std::string error;
    auto tmpl = engine::NodeTemplate::FromJson("fuzz", json, &error);
    if (!tmpl) {
        if (error.empty()) fuzz::Fault("refused without a reason");
        return 0;
    }
    if (tmpl->NodeCount() < 1 || tmpl->NodeCount() > engine::NodeTemplate::kMaxNodes)
        fuzz::Fault("node count outside its bounds");
    error.clear();
    if (!tmpl->Validate(&error) && error.empty()) fuzz::Fault("validation failed without a reason");
    return 0;
}
