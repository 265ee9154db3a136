/*
 * Times the settings store with a JSON value of about 2 KB: setting and saving it, reading it
 * after a save, and reading it while it is still unsaved. Each benchmark opens its own store in a
 * temporary folder, which is deleted when the benchmark function returns. The store is closed
 * before its folder is removed.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/settings_store.h"

namespace {

// A store in a scratch folder that goes away with the benchmark.
class ScratchStore {
  public:
    ScratchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "settings_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
        store_.Open((folder_ / engine::SettingsStore::kFileName).string());
    }
    ~ScratchStore() {
        store_.Close();
        // The error_code overload keeps a failed delete from throwing out of the destructor.
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    engine::SettingsStore& operator*() { return store_; }
    engine::SettingsStore* operator->() { return &store_; }

  private:
    std::filesystem::path folder_;
    engine::SettingsStore store_;
};

// About the size of the saved player record.
std::string PlayerJson(size_t bytes) {
    std::string json = "{\"levelId\":12,\"IsSound\":true,\"IsVibration\":false,\"UnlockLevelNames\":[";
    // The 16 spare characters leave room for one more name and the closing "]}". For 2048 the loop
    // ends at 2032 or more, and a last entry of 12 plus the closing 2 gives at most 2045.
    for (int i = 0; json.size() + 16 < bytes; ++i)
        json += (i ? ",\"" : "\"") + std::string("level_") + std::to_string(i) + "\"";
    json += "]}";
    return json;
}

void BM_SetStringAndSave(benchmark::State& state) {
    ScratchStore store;
    if (!store->IsOpen()) {
        state.SkipWithError("cannot open a scratch store");
        return;
    }
    const std::string value = PlayerJson(2048);
    for (auto _ : state) {
        store->SetString("PlayerData", value);
        if (!store->Save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_SetStringAndSave);

void BM_GetStringSaved(benchmark::State& state) {
    ScratchStore store;
    const std::string value = PlayerJson(2048);
    store->SetString("PlayerData", value);
    if (!store->Save()) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("PlayerData"));
}
BENCHMARK(BM_GetStringSaved);

void BM_GetStringUnsaved(benchmark::State& state) {
    ScratchStore store;
    // There is no Save here, so the reads below meet a value that is only set.
    store->SetString("PlayerData", PlayerJson(2048));
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("PlayerData"));
}
BENCHMARK(BM_GetStringUnsaved);

}  // namespace

BENCHMARK_MAIN();
