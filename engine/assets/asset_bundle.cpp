#include "engine/assets/asset_bundle.h"

#include <zip.h>

#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/orphan_assets.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr const char* kOrigin = "AssetBundle";

// Never destroyed: bundles may still be open while other statics are torn down at exit.
std::vector<std::unique_ptr<AssetBundle>>& Registry() {
    static auto* bundles = new std::vector<std::unique_ptr<AssetBundle>>();
    return *bundles;
}

std::string ZipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

struct AssetBundle::Impl {
    struct Entry {
        std::string path;  // inside the archive
        std::string name;  // the asset name
        zip_uint64_t index = 0;
    };

    std::vector<uint8_t> memory;  // the archive bytes of a bundle opened from memory
    zip_t* zip = nullptr;
    std::vector<Entry> entries;  // assets only, archive order
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<std::string, size_t> byPath;
    std::unordered_map<std::string, std::unique_ptr<Asset>> loaded;  // by asset name
    std::unordered_set<std::string> failed;
    std::unordered_set<std::string> decoding;

    ~Impl() {
        if (zip) zip_discard(zip);
    }

    const Entry* Find(const std::string& name) const {
        if (auto it = byName.find(name); it != byName.end()) return &entries[it->second];
        if (auto it = byPath.find(name); it != byPath.end()) return &entries[it->second];
        return nullptr;
    }

    // Reads the whole entry, refusing sizes above the cap and data that does not match its header.
    bool Read(const Entry& entry, std::string* bytes, std::string* error) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            *error = "unreadable entry";
            return false;
        }
        if (st.size > kMaxEntryBytes) {
            *error = "entry of " + std::to_string(st.size) + " bytes exceeds the limit of " +
                     std::to_string(kMaxEntryBytes);
            return false;
        }
        zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
        if (!file) {
            *error = std::string("cannot open entry: ") + zip_strerror(zip);
            return false;
        }
        bytes->assign(static_cast<size_t>(st.size), '\0');
        zip_int64_t got = bytes->empty() ? 0 : zip_fread(file, bytes->data(), st.size);
        char extra = 0;
        // Past the declared size there must be nothing (a lying header must not smuggle more in).
        zip_int64_t more = got == static_cast<zip_int64_t>(st.size) ? zip_fread(file, &extra, 1) : 0;
        bool ok = got == static_cast<zip_int64_t>(st.size) && more == 0;
        if (!ok) *error = std::string("damaged entry: ") + zip_file_strerror(file);
        zip_fclose(file);
        return ok;
    }
};

AssetBundle::AssetBundle(std::string name, std::unique_ptr<Impl> impl)
    : name_(std::move(name)), impl_(std::move(impl)) {}

AssetBundle::~AssetBundle() = default;

bool AssetBundle::IsSafeName(const std::string& name) {
    return asset_path::IsSafeFileName(name);
}

AssetBundle* AssetBundle::Find(const std::string& name) {
    for (const auto& bundle : Registry())
        if (bundle->name_ == name) return bundle.get();
    return nullptr;
}

std::vector<AssetBundle*> AssetBundle::AllLoaded() {
    std::vector<AssetBundle*> all;
    for (const auto& bundle : Registry()) all.push_back(bundle.get());
    return all;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& name) {
    return LoadFromFile(Paths::DataFolder(), name);
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& folder, const std::string& name) {
    if (!IsSafeName(name)) {
        Log::Error("refused to open bundle '" + name + "': a bundle is named by a plain file name", kOrigin);
        return nullptr;
    }
    if (AssetBundle* open = Find(name)) return open;
    const std::string path = folder + "/" + name;
    auto impl = std::make_unique<Impl>();
    int code = 0;
    impl->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!impl->zip) {
        Log::Error("cannot open bundle '" + name + "' at '" + path + "': " + ZipError(code), kOrigin);
        return nullptr;
    }
    return Register(std::unique_ptr<AssetBundle>(new AssetBundle(name, std::move(impl))));
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> zipBytes, const std::string& name) {
    if (name.empty()) {
        Log::Error("refused to open a bundle without a name", kOrigin);
        return nullptr;
    }
    if (Find(name)) {
        Log::Error("a bundle named '" + name + "' is already open", kOrigin);
        return nullptr;
    }
    if (zipBytes.empty()) {
        Log::Error("cannot open bundle '" + name + "': no data", kOrigin);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->memory = std::move(zipBytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(impl->memory.data(), impl->memory.size(), 0, &error);
    if (source) {
        impl->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!impl->zip) zip_source_free(source);
    }
    if (!impl->zip) {
        Log::Error("cannot open bundle '" + name + "': " + zip_error_strerror(&error), kOrigin);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    return Register(std::unique_ptr<AssetBundle>(new AssetBundle(name, std::move(impl))));
}

AssetBundle* AssetBundle::Register(std::unique_ptr<AssetBundle> bundle) {
    Impl& impl = *bundle->impl_;
    zip_int64_t count = zip_get_num_entries(impl.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(impl.zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw) continue;
        std::string path = raw;
        if (path.empty() || path.back() == '/' || asset_path::KindOf(path) == asset_path::Kind::None)
            continue;
        std::string name = asset_path::AssetNameOf(path);
        if (impl.byName.count(name)) {
            Log::Error("bundle '" + bundle->name_ + "': entry '" + path + "' repeats the asset name '" +
                           name + "'; the first entry is kept",
                       kOrigin);
            continue;
        }
        impl.byName.emplace(name, impl.entries.size());
        impl.byPath.emplace(path, impl.entries.size());
        impl.entries.push_back({std::move(path), std::move(name), static_cast<zip_uint64_t>(i)});
    }
    Registry().push_back(std::move(bundle));
    return Registry().back().get();
}

bool AssetBundle::Contains(const std::string& name) const {
    return impl_->Find(name) != nullptr;
}

std::vector<std::string> AssetBundle::AssetNames() const {
    std::vector<std::string> names;
    names.reserve(impl_->entries.size());
    for (const auto& entry : impl_->entries) names.push_back(entry.name);
    return names;
}

size_t AssetBundle::LoadedAssetCount() const {
    return impl_->loaded.size();
}

Asset* AssetBundle::LoadAsset(const std::string& name) {
    const Impl::Entry* entry = impl_->Find(name);
    if (!entry) {
        Log::Error("bundle '" + name_ + "' has no asset '" + name + "'", kOrigin);
        return nullptr;
    }
    // Copy: decoding may load more entries of this bundle.
    const std::string assetName = entry->name;
    if (auto it = impl_->loaded.find(assetName); it != impl_->loaded.end()) return it->second.get();
    if (impl_->failed.count(assetName)) return nullptr;
    if (impl_->decoding.count(assetName)) {
        Log::Error("bundle '" + name_ + "': asset '" + assetName + "' refers back to itself", kOrigin);
        return nullptr;
    }
    impl_->decoding.insert(assetName);
    std::string bytes, error;
    std::unique_ptr<Asset> asset;
    const Impl::Entry copy = *entry;
    if (impl_->Read(copy, &bytes, &error)) asset = DecodeAsset(copy.path, std::move(bytes), this, &error);
    impl_->decoding.erase(assetName);
    if (!asset) {
        impl_->failed.insert(assetName);
        Log::Error("bundle '" + name_ + "': asset '" + assetName + "' is corrupt: " + error, kOrigin);
        return nullptr;
    }
    Asset* raw = asset.get();
    impl_->loaded[assetName] = std::move(asset);
    return raw;
}

Asset* AssetBundle::LoadAssetOfType(const std::string& name, AssetType type) {
    Asset* asset = LoadAsset(name);
    if (asset && asset->Type() != type) {
        Log::Error("bundle '" + name_ + "': asset '" + name + "' is a " + AssetTypeName(asset->Type()) +
                       ", not a " + AssetTypeName(type),
                   kOrigin);
        return nullptr;
    }
    return asset;
}

std::shared_ptr<AssetLoadOperation> AssetBundle::LoadAssetAsync(const std::string& name, bool asSprite) {
    return std::make_shared<AssetLoadOperation>(this, name, asSprite);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->get() != this) continue;
        std::unique_ptr<AssetBundle> self = std::move(*it);
        registry.erase(it);
        if (!unloadAllLoadedObjects)
            for (auto& [name, asset] : impl_->loaded) KeepOrphan(std::move(asset));
        return;  // `self` deletes the bundle, and with it every asset it still owns
    }
}

void AssetBundle::UnloadAll(bool unloadAllLoadedObjects) {
    while (!Registry().empty()) Registry().back()->Unload(unloadAllLoadedObjects);
}

// --- AssetLoadOperation ---

AssetLoadOperation::AssetLoadOperation(AssetBundle* bundle, std::string name, bool asSprite)
    : bundle_(bundle), name_(std::move(name)), asSprite_(asSprite) {
    if (World* world = World::Current()) {
        hadWorld_ = true;
        requestFrame_ = world->GetClock().FrameCount();
    }
}

bool AssetLoadOperation::IsDone() const {
    if (done_) return true;
    World* world = World::Current();
    if (hadWorld_ && world && world->GetClock().FrameCount() <= requestFrame_) return false;
    Finish();
    return true;
}

Asset* AssetLoadOperation::GetAsset() const {
    return IsDone() ? asset_.Get() : nullptr;
}

void AssetLoadOperation::Finish() const {
    done_ = true;
    AssetBundle* bundle = bundle_.Get();
    if (!bundle) {
        Log::Warning("the bundle of '" + name_ + "' was unloaded before its load finished", kOrigin);
        return;
    }
    asset_ = asSprite_ ? bundle->LoadAssetOfType(name_, AssetType::Sprite) : bundle->LoadAsset(name_);
}

}  // namespace engine
