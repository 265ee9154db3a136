// Opening bundles: the first open of a 10,000-entry file (central directory and index) against a reopen
// after an unload, which reuses both; and cycling thumbnails through acquire and release.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder with one bundle of `entries` small text entries, made once per run.
struct BigBundle {
    explicit BigBundle(int entries) {
        std::string pattern = (fs::temp_directory_path() / "bundle_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) folder = pattern;
        int error = 0;
        zip_t* zip = zip_open((fs::path(folder) / "big.bundle").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        texts.reserve(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            texts.push_back("thumbnail text " + std::to_string(i));
            zip_source_t* source = zip_source_buffer(zip, texts.back().data(), texts.back().size(), 0);
            zip_file_add(zip, ("thumbs/" + std::to_string(i) + ".txt").c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        zip_close(zip);
    }
    ~BigBundle() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string folder;
    std::vector<std::string> texts;
};

BigBundle& TenThousand() {
    static BigBundle bundle(10000);
    return bundle;
}

void BM_BundleReopen10000Entries(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const std::string folder = TenThousand().folder;
    engine::AssetBundle::LoadFromFile(folder, "big.bundle")->Unload(true);  // the first open
    for (auto _ : state) {
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(folder, "big.bundle");
        benchmark::DoNotOptimize(bundle);
        bundle->Unload(true);
    }
}
BENCHMARK(BM_BundleReopen10000Entries)->Unit(benchmark::kMicrosecond);

// The first open of a file not seen before: copies of the bundle under new names.
void BM_BundleFirstOpen10000Entries(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const std::string folder = TenThousand().folder;
    int copy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "copy" + std::to_string(copy++) + ".bundle";
        fs::copy_file(fs::path(folder) / "big.bundle", fs::path(folder) / name);
        state.ResumeTiming();
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(folder, name);
        benchmark::DoNotOptimize(bundle);
        bundle->Unload(true);
        state.PauseTiming();
        fs::remove(fs::path(folder) / name);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BundleFirstOpen10000Entries)->Unit(benchmark::kMillisecond);

// Every thumbnail acquired and given back: the bundle holds one decoded asset at a time.
void BM_BundleCycleThumbnails(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(TenThousand().folder, "big.bundle");
    int i = 0;
    size_t most = 0;
    for (auto _ : state) {
        const std::string name = "thumbs/" + std::to_string(i++ % 10000) + ".txt";
        benchmark::DoNotOptimize(bundle->AcquireAsset(name));
        most = std::max(most, bundle->LoadedAssetCount());
        bundle->ReleaseAsset(name);
    }
    state.counters["most_decoded"] = static_cast<double>(most);
    bundle->Unload(true);
}
BENCHMARK(BM_BundleCycleThumbnails);

}  // namespace

BENCHMARK_MAIN();
