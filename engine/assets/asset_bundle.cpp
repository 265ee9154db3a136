#include "engine/assets/asset_bundle.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/orphan_assets.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr const char* kOrigin = "AssetBundle";
// Archives of bundles unloaded lately stay open (with their index) for a quick reopen.
constexpr size_t kKeptArchives = 8;

std::string ZipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Entry paths and decoders' reasons are data; an error line quotes at most this much of one.
std::string ShortText(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string ShortPath(const std::string& path) {
    return ShortText(path, 120);
}

// The file's identity: a file replaced or rewritten at the same path is read afresh.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

bool StampOf(const std::string& path, FileStamp* stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->size = st.st_size;
    stamp->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

uint64_t AssetBundle::MaxEntryBytes(asset_path::Kind kind) {
    // Each far above the largest shipped file of its kind (a 28 KB template, a 1 MB song, a 7 KB image).
    switch (kind) {
        case asset_path::Kind::Audio:
            return 64ull << 20;  // minutes of uncompressed sound
        case asset_path::Kind::Font:
            return 32ull << 20;  // a full CJK font
        case asset_path::Kind::Sprite:
            return 16ull << 20;
        case asset_path::Kind::Material:
        case asset_path::Kind::Template:
        case asset_path::Kind::Animation:
        case asset_path::Kind::Timeline:
            return 2ull << 20;  // JSON read into a tree, which costs many times its text
        default:
            return 8ull << 20;  // text, data and binary records (whose own cap is 8 MB)
    }
}

// An opened zip archive and the index of its asset entries, built once per file and shared by every
// bundle opened from it.
struct BundleArchive {
    struct Entry {
        std::string path;  // inside the archive
        std::string name;  // the asset name
        zip_uint64_t index = 0;
        asset_path::Kind kind = asset_path::Kind::None;
    };

    std::vector<uint8_t> memory;  // the archive bytes of a bundle opened from memory
    zip_t* zip = nullptr;
    std::string filePath;  // empty for memory
    FileStamp stamp;
    std::vector<Entry> entries;  // assets only, archive order
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<std::string, size_t> byPath;

    ~BundleArchive() {
        if (zip) zip_discard(zip);
    }

    void BuildIndex(const std::string& bundleName) {
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        entries.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!raw) continue;
            std::string path = raw;
            const asset_path::Kind kind = asset_path::KindOf(path);
            if (path.empty() || path.back() == '/' || kind == asset_path::Kind::None) continue;
            std::string name = asset_path::AssetNameOf(path);
            if (byName.count(name)) {
                Log::Error("bundle '" + bundleName + "': entry '" + ShortPath(path) +
                               "' repeats the asset name '" + ShortPath(name) + "'; the first entry is kept",
                           kOrigin);
                continue;
            }
            byName.emplace(name, entries.size());
            byPath.emplace(path, entries.size());
            entries.push_back({std::move(path), std::move(name), static_cast<zip_uint64_t>(i), kind});
        }
    }

    const Entry* Find(const std::string& name) const {
        if (auto it = byName.find(name); it != byName.end()) return &entries[it->second];
        if (auto it = byPath.find(name); it != byPath.end()) return &entries[it->second];
        return nullptr;
    }

    // Reads the whole entry. Refused on its declared size before anything is inflated; data that
    // inflates past the declared size, or stops short of it, is refused as soon as that shows.
    bool Read(const Entry& entry, std::string* bytes, std::string* error) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            *error = "unreadable entry";
            return false;
        }
        const uint64_t limit = AssetBundle::MaxEntryBytes(entry.kind);
        if (st.size > limit) {
            *error = "entry of " + std::to_string(st.size) + " bytes exceeds the limit of " +
                     std::to_string(limit) + " for its kind";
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
        // Past the declared size there must be nothing; one byte more is enough to know.
        zip_int64_t more = got == static_cast<zip_int64_t>(st.size) ? zip_fread(file, &extra, 1) : 0;
        bool ok = got == static_cast<zip_int64_t>(st.size) && more == 0;
        if (!ok) {
            *error = more > 0 ? std::string("damaged entry: its data is longer than its declared ") +
                                    std::to_string(st.size) + " bytes"
                              : std::string("damaged entry: ") + zip_file_strerror(file);
            bytes->clear();
            bytes->shrink_to_fit();
        }
        zip_fclose(file);
        return ok;
    }
};

namespace {

// The open bundles and the archive cache. Process-wide, not per world: bundles are the process's content,
// opened by tools without any world and kept by the game across scene loads and the scratch worlds that
// check templates. Made on first use and freed at exit (every bundle unloaded with its assets), before the
// leak check runs; a bundle opened during static teardown after that makes a fresh one.
struct OpenBundles {
    std::vector<std::unique_ptr<AssetBundle>> bundles;  // in the order they were opened
    // Archives by file path, most recently used last; those no open bundle uses are closed beyond
    // kKeptArchives.
    std::vector<std::shared_ptr<BundleArchive>> archives;
};

OpenBundles* g_open = nullptr;

void FreeOpenBundles() {
    if (!g_open) return;
    while (!g_open->bundles.empty()) g_open->bundles.back()->Unload(true);
    delete std::exchange(g_open, nullptr);
}

OpenBundles& Open() {
    static bool freedAtExit = false;
    if (!g_open) {
        g_open = new OpenBundles();
        if (!freedAtExit) freedAtExit = std::atexit(FreeOpenBundles) == 0;
    }
    return *g_open;
}

std::vector<std::unique_ptr<AssetBundle>>& Registry() {
    return Open().bundles;
}

std::vector<std::shared_ptr<BundleArchive>>& ArchiveCache() {
    return Open().archives;
}

std::shared_ptr<BundleArchive> CachedArchive(const std::string& path, const FileStamp& stamp) {
    auto& cache = ArchiveCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if ((*it)->filePath != path) continue;
        std::shared_ptr<BundleArchive> archive = *it;
        cache.erase(it);
        if (archive->stamp != stamp) return nullptr;  // the file changed: read it again
        cache.push_back(archive);
        return archive;
    }
    return nullptr;
}

void KeepArchive(const std::shared_ptr<BundleArchive>& archive) {
    auto& cache = ArchiveCache();
    cache.push_back(archive);
    size_t idle = 0;
    for (const auto& kept : cache) idle += kept.use_count() == 1 ? 1 : 0;
    for (auto it = cache.begin(); it != cache.end() && idle > kKeptArchives;) {
        if (it->use_count() == 1 && *it != archive) {
            it = cache.erase(it);
            --idle;
        } else {
            ++it;
        }
    }
}

}  // namespace

struct AssetBundle::Impl {
    using Entry = BundleArchive::Entry;
    struct Loaded {
        std::unique_ptr<Asset> asset;
        int uses = 0;            // AcquireAsset calls not yet released
        bool handedOut = false;  // given by LoadAsset, which promises the pointer for the bundle's life
    };

    std::shared_ptr<BundleArchive> archive;
    std::unordered_map<std::string, Loaded> loaded;  // by asset name
    std::unordered_set<std::string> failed;
    std::unordered_set<std::string> decoding;

    const Entry* Find(const std::string& name) const { return archive->Find(name); }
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
        Log::Error("refused to open bundle '" + ShortPath(name) + "': a bundle is named by a plain file name",
                   kOrigin);
        return nullptr;
    }
    if (AssetBundle* open = Find(name)) return open;
    const std::string path = folder + "/" + name;
    FileStamp stamp;
    if (!StampOf(path, &stamp)) {
        Log::Error("cannot open bundle '" + name + "' at '" + path + "': no such file", kOrigin);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->archive = CachedArchive(path, stamp);
    if (!impl->archive) {
        auto archive = std::make_shared<BundleArchive>();
        int code = 0;
        archive->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!archive->zip) {
            Log::Error("cannot open bundle '" + name + "' at '" + path + "': " + ZipError(code), kOrigin);
            return nullptr;
        }
        archive->filePath = path;
        archive->stamp = stamp;
        archive->BuildIndex(name);
        KeepArchive(archive);
        impl->archive = std::move(archive);
    }
    return Register(std::unique_ptr<AssetBundle>(new AssetBundle(name, std::move(impl))));
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> zipBytes, const std::string& name) {
    if (name.empty()) {
        Log::Error("refused to open a bundle without a name", kOrigin);
        return nullptr;
    }
    if (Find(name)) {
        Log::Error("a bundle named '" + ShortPath(name) + "' is already open", kOrigin);
        return nullptr;
    }
    if (zipBytes.empty()) {
        Log::Error("cannot open bundle '" + ShortPath(name) + "': no data", kOrigin);
        return nullptr;
    }
    auto archive = std::make_shared<BundleArchive>();
    archive->memory = std::move(zipBytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive->memory.data(), archive->memory.size(), 0, &error);
    if (source) {
        archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive->zip) zip_source_free(source);
    }
    if (!archive->zip) {
        Log::Error("cannot open bundle '" + ShortPath(name) + "': " + zip_error_strerror(&error), kOrigin);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    archive->BuildIndex(name);
    auto impl = std::make_unique<Impl>();
    impl->archive = std::move(archive);
    return Register(std::unique_ptr<AssetBundle>(new AssetBundle(name, std::move(impl))));
}

AssetBundle* AssetBundle::Register(std::unique_ptr<AssetBundle> bundle) {
    Registry().push_back(std::move(bundle));
    return Registry().back().get();
}

bool AssetBundle::Contains(const std::string& name) const {
    return impl_->Find(name) != nullptr;
}

std::vector<std::string> AssetBundle::AssetNames() const {
    std::vector<std::string> names;
    names.reserve(impl_->archive->entries.size());
    for (const auto& entry : impl_->archive->entries) names.push_back(entry.name);
    return names;
}

size_t AssetBundle::LoadedAssetCount() const {
    return impl_->loaded.size();
}

AssetBundle::DecodeListener& AssetBundle::DecodeListenerSlot() {
    static DecodeListener listener;
    return listener;
}

void AssetBundle::SetDecodeListener(DecodeListener listener) {
    DecodeListenerSlot() = std::move(listener);
}

Asset* AssetBundle::LoadAsset(const std::string& name) {
    return LoadCounted(name, false);
}

Asset* AssetBundle::AcquireAsset(const std::string& name) {
    return LoadCounted(name, true);
}

Asset* AssetBundle::LoadCounted(const std::string& name, bool acquire) {
    const Impl::Entry* entry = impl_->Find(name);
    if (!entry) {
        Log::Error("bundle '" + name_ + "' has no asset '" + ShortPath(name) + "'", kOrigin);
        return nullptr;
    }
    // Copy: decoding may load more entries of this bundle.
    const std::string assetName = entry->name;
    auto mark = [acquire](Impl::Loaded& slot) {
        if (acquire) {
            ++slot.uses;
        } else {
            slot.handedOut = true;
        }
        return slot.asset.get();
    };
    if (auto it = impl_->loaded.find(assetName); it != impl_->loaded.end()) return mark(it->second);
    if (impl_->failed.count(assetName)) return nullptr;
    if (impl_->decoding.count(assetName)) {
        Log::Error("bundle '" + name_ + "': asset '" + ShortPath(assetName) + "' refers back to itself",
                   kOrigin);
        return nullptr;
    }
    impl_->decoding.insert(assetName);
    std::string bytes, error;
    std::unique_ptr<Asset> asset;
    const Impl::Entry copy = *entry;
    if (impl_->archive->Read(copy, &bytes, &error))
        asset = DecodeAsset(copy.path, std::move(bytes), this, &error);
    impl_->decoding.erase(assetName);
    if (const DecodeListener& listener = DecodeListenerSlot()) listener(*this, assetName, asset.get(), error);
    if (!asset) {
        impl_->failed.insert(assetName);
        // Decoders' reasons may quote the content (a JSON parser quotes its whole last token).
        Log::Error("bundle '" + name_ + "': asset '" + ShortPath(assetName) +
                       "' is corrupt: " + ShortText(error, 240),
                   kOrigin);
        return nullptr;
    }
    Impl::Loaded& slot = impl_->loaded[assetName];
    slot.asset = std::move(asset);
    return mark(slot);
}

bool AssetBundle::ReleaseAsset(const std::string& name) {
    const Impl::Entry* entry = impl_->Find(name);
    if (!entry) return false;
    auto it = impl_->loaded.find(entry->name);
    if (it == impl_->loaded.end() || it->second.uses == 0) return false;
    if (--it->second.uses > 0 || it->second.handedOut) return false;
    impl_->loaded.erase(it);  // destroys the asset; the next load decodes it again
    return true;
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

std::shared_ptr<AssetLoadOperation> AssetBundle::LoadAssetAsync(const std::string& name, bool asSprite,
                                                                bool acquire) {
    return std::make_shared<AssetLoadOperation>(this, name, asSprite, acquire);
}

std::shared_ptr<AssetLoadOperation> AssetBundle::LoadAssetAsync(World& world, const std::string& name,
                                                                bool asSprite, bool acquire) {
    return std::make_shared<AssetLoadOperation>(&world, this, name, asSprite, acquire);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->get() != this) continue;
        std::unique_ptr<AssetBundle> self = std::move(*it);
        registry.erase(it);
        if (!unloadAllLoadedObjects)
            for (auto& [name, slot] : impl_->loaded) KeepOrphan(std::move(slot.asset));
        return;  // `self` deletes the bundle, and with it every asset it still owns
    }
}

void AssetBundle::UnloadAll(bool unloadAllLoadedObjects) {
    while (!Registry().empty()) Registry().back()->Unload(unloadAllLoadedObjects);
}

// --- AssetLoadOperation ---

AssetLoadOperation::AssetLoadOperation(AssetBundle* bundle, std::string name, bool asSprite, bool acquire)
    : AssetLoadOperation(World::Current(), bundle, std::move(name), asSprite, acquire) {}

AssetLoadOperation::AssetLoadOperation(World* world, AssetBundle* bundle, std::string name, bool asSprite,
                                       bool acquire)
    : bundle_(bundle), name_(std::move(name)), asSprite_(asSprite), acquire_(acquire) {
    if (world) {
        world_ = world->Lifetime();
        requestFrame_ = world->GetClock().FrameCount();
    }
}

bool AssetLoadOperation::IsDone() const {
    if (done_) return true;
    // A world that is gone has no later frame to wait for.
    if (std::shared_ptr<World> world = world_.lock();
        world && world->GetClock().FrameCount() <= requestFrame_)
        return false;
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
    Asset* asset = acquire_ ? bundle->AcquireAsset(name_) : bundle->LoadAsset(name_);
    if (asset && asSprite_ && asset->Type() != AssetType::Sprite) {
        Log::Error("bundle '" + bundle->Name() + "': asset '" + ShortPath(name_) + "' is a " +
                       AssetTypeName(asset->Type()) + ", not a " + AssetTypeName(AssetType::Sprite),
                   kOrigin);
        if (acquire_) bundle->ReleaseAsset(name_);
        asset = nullptr;
    }
    asset_ = asset;
}

}  // namespace engine
