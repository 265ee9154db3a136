#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_path.h"
#include "engine/scene/object.h"

namespace engine {

class AssetBundle;
class World;

// An asynchronous asset load. It completes in a later frame of the world it was requested in than the one
// it was requested in (at the first poll when there is no world, or no longer one); the asset is decoded
// when it is first polled there. A load from a bundle that was unloaded meanwhile completes with no asset.
class AssetLoadOperation {
  public:
    // acquire: the load counts a use of the asset, as AssetBundle::AcquireAsset does. Without a world the
    // load waits for a frame of World::Current().
    AssetLoadOperation(AssetBundle* bundle, std::string name, bool asSprite, bool acquire = false);
    AssetLoadOperation(World* world, AssetBundle* bundle, std::string name, bool asSprite,
                       bool acquire = false);

    bool IsDone() const;
    float Progress() const { return IsDone() ? 1.0f : 0.0f; }
    // Null until done, and when the load failed.
    Asset* GetAsset() const;
    template <class T>
    T* GetAsset() const {
        return dynamic_cast<T*>(GetAsset());
    }
    const std::string& AssetName() const { return name_; }

  private:
    void Finish() const;

    Ref<AssetBundle> bundle_;
    std::string name_;
    bool asSprite_;
    bool acquire_;
    std::weak_ptr<World> world_;
    int64_t requestFrame_ = -1;
    mutable bool done_ = false;
    mutable Ref<Asset> asset_;
};

// A zip archive of assets, opened from the read-only data folder by file name. Entries decode by their
// extension: .txt .json .bytes .csv text, .mat material, .prefab template, .png sprite, .wav .mp3 .ogg
// audio, .ttf .otf font, .anim animation clip, .playable timeline; other entries are not assets. Asset
// names are entry paths, without the extension for .mat .prefab .anim .playable (see Asset).
//
// Bundles are owned by the process-wide registry of open bundles (not by a world: they outlive scene loads
// and worlds), which unloads whatever is still open at exit. Opening a name that is already open returns the
// bundle already open under that name (the file is not read again). Unload deletes the bundle. The
// archive of a file and its entry index are built once per file: reopening an unchanged file after an
// unload reuses them (a few recently unloaded archives stay open for that).
//
// Each asset is decoded once, on its first load. LoadAsset keeps it for the bundle's life. AcquireAsset
// counts a use instead, and ReleaseAsset gives it back: an asset whose uses are all given back, and that
// LoadAsset never handed out, is destroyed and decoded again when next wanted (the resource cache loads
// this way, so its wash-out decides what stays decoded). A corrupt asset loads as null with one error
// line naming bundle, asset and reason (and stays null on later loads, quietly).
//
// An entry whose declared size is above MaxEntryBytes of its kind is refused before it is inflated; one
// whose data inflates past its declared size stops there and is refused.
class AssetBundle : public Object {
  public:
    static uint64_t MaxEntryBytes(asset_path::Kind kind);

    ~AssetBundle() override;

    // Opens Paths::DataFolder() + "/" + name. A name that is empty, absolute, contains '/' or '\\' or
    // contains ".." is refused: null and an error line. Null with an error line when the file cannot be
    // opened as a zip archive.
    static AssetBundle* LoadFromFile(const std::string& name);
    // The same from an explicit folder (tests, tools).
    static AssetBundle* LoadFromFile(const std::string& folder, const std::string& name);
    // A bundle from zip bytes in memory. Unlike a file, a name already open is an error (null): the
    // bytes given may differ from the open bundle's.
    static AssetBundle* LoadFromMemory(std::vector<uint8_t> zipBytes, const std::string& name);

    static bool IsSafeName(const std::string& name);
    // The open bundle of that name, or null.
    static AssetBundle* Find(const std::string& name);
    // Every open bundle, in the order they were opened.
    static std::vector<AssetBundle*> AllLoaded();
    static void UnloadAll(bool unloadAllLoadedObjects);

    const std::string& Name() const { return name_; }
    bool Contains(const std::string& name) const;
    // Every asset name in the bundle, in archive order.
    std::vector<std::string> AssetNames() const;

    // The asset, decoded on the first call and the same pointer afterwards; null (with an error line)
    // when the bundle has no such asset or it is corrupt. A name may also be given as the full entry
    // path ("a/b.mat").
    Asset* LoadAsset(const std::string& name);
    // The same, counting a use; pair each successful call with one ReleaseAsset.
    Asset* AcquireAsset(const std::string& name);
    // Gives back a use; true when that destroyed the asset (Refs to it read null at once).
    bool ReleaseAsset(const std::string& name);
    // Null (with an error line) also when the asset is of another type.
    template <class T>
    T* LoadAsset(const std::string& name) {
        return static_cast<T*>(LoadAssetOfType(name, T::kType));
    }
    // asSprite: the asset must be an image; anything else completes with no asset.
    // acquire: the load counts a use, as AcquireAsset does.
    // The load completes in a later frame of the world (World::Current() without one).
    std::shared_ptr<AssetLoadOperation> LoadAssetAsync(const std::string& name, bool asSprite = false,
                                                       bool acquire = false);
    std::shared_ptr<AssetLoadOperation> LoadAssetAsync(World& world, const std::string& name,
                                                       bool asSprite = false, bool acquire = false);
    // Number of assets decoded so far.
    size_t LoadedAssetCount() const;

    // Told of every asset decoded from any bundle: `decoded` is null when it was corrupt, with the
    // reason in `error`. The game watches its start with it (a broken font in an intact bundle). One
    // listener at a time; an empty one removes it.
    using DecodeListener = std::function<void(const AssetBundle& bundle, const std::string& asset,
                                              const Asset* decoded, const std::string& error)>;
    static void SetDecodeListener(DecodeListener listener);

    // Closes and deletes the bundle. With unloadAllLoadedObjects every asset loaded from it is destroyed
    // too (Refs to them read null at once, raw pointers dangle); without, they are kept alive until the
    // program ends, as orphans no bundle owns.
    void Unload(bool unloadAllLoadedObjects);

    Asset* LoadAssetOfType(const std::string& name, AssetType type);

  private:
    struct Impl;
    AssetBundle(std::string name, std::unique_ptr<Impl> impl);
    Asset* LoadCounted(const std::string& name, bool acquire);
    static DecodeListener& DecodeListenerSlot();
    static AssetBundle* Register(std::unique_ptr<AssetBundle> bundle);

    std::string name_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
