#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/singleton.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "resources/class_object_pool.h"
#include "resources/double_linked_list.h"
#include "resources/resource_item.h"
#include "resources/resource_obj.h"

namespace cubefill {

// The one place asset keys become loaded assets. Assets are cached by the CRC of their key with a
// reference count; rows nobody references wait in a least-recently-released list, of which the 250
// released longest ago are dropped whenever it holds 500 or more when a new asset enters the cache.
// Asynchronous loads are served in three priority classes by a routine on the component given to Init,
// which gives the frame back after 20 ms of work.
//
// A key missing from the catalogue, or an asset that fails to load, is logged ("ResourceItem is null,
// path: ", "ResourceLoad Fail: "); nothing is cached for it, the bundle references taken for it are
// given back, the load returns null and every waiting callback is called with a null object. A later
// request tries again.
class ResourceManager : public Singleton<ResourceManager> {
  public:
    // Told the key of every asset the cache drops, before its bundle may let the asset go.
    using OnAssetDropped = std::function<void(uint32_t crc)>;

    // 20 ms in 100-nanosecond ticks.
    static constexpr int64_t MAXLOADRESTIME = 200000;
    static constexpr int MAXCACHECOUNT = 500;

    ResourceManager();

    // Remembers the component and starts the loader routine on it (restarting it on a second call).
    void Init(engine::Component* mono);

    // Synchronous load of an asset of type T (TextAsset, Material, Sprite, AudioClip, ...); takes one
    // reference, also when the cached asset turns out not to be a T.
    template <class T>
    T* LoadResource(const std::string& path) {
        if constexpr (requires { T::kType; })
            return dynamic_cast<T*>(LoadResourceOfType(path, T::kType));
        else
            return dynamic_cast<T*>(LoadResourceOfType(path, std::nullopt));
    }
    // Synchronous load of a template for the object pools; the row goes to resObj->m_ResItem.
    ResourceObj* LoadResource(const std::string& path, ResourceObj* resObj);
    // Loads into the cache unreferenced and kept by ClearCache.
    void PreloadRes(const std::string& path);

    void AsyncLoadResource(const std::string& path, OnAsyncObjFinish dealFinish, LoadResPriority priority,
                           bool isSprite = false, AsyncParam param1 = {}, AsyncParam param2 = {},
                           AsyncParam param3 = {}, uint32_t crc = 0);
    void AsyncLoadResource(const std::string& path, ResourceObj* resObj, OnAsyncResObjFinish dealFinish,
                           LoadResPriority priority);
    // Removes resObj's waiters from its pending request; true when that left the request empty and it was
    // dropped. A request the loader is already serving cannot be cancelled.
    bool CancleAsyncLoad(ResourceObj* resObj);

    bool ReleaseResource(ResourceObj* resObj, bool destoryObj = false);
    bool ReleaseResource(engine::Object* obj, bool destoryObj = false);
    bool ReleaseResource(const std::string& path, bool destoryObj = false);

    int IncreaseResourceRef(uint32_t crc, int count = 1);
    int IncreaseResourceRef(ResourceObj* resObj, int count = 1);
    int DecreaseResourceRef(uint32_t crc, int count = 1);
    int DecreaseResourceRef(ResourceObj* resObj, int count = 1);
    // The pooled copies of a row were destroyed (their pool was cleared). A copy parked in a pool holds no
    // reference, yet its row stays off the unreferenced list while it waits to be handed out again; once
    // the copies are gone, a row nobody references joins that list, so the wash-out bounds it. Without
    // this, every showcase page given up left its 16 to 25 model templates cached for good.
    void PoolCleared(uint32_t crc);

    void ClearCache();
    int64_t CreateGuid() { return m_Guid++; }

    // Listeners to dropped assets (the object pools clear their copies of a dropped template). The id
    // returned is what RemoveAssetDroppedListener takes; removing an unknown id does nothing.
    int AddAssetDroppedListener(OnAssetDropped listener);
    void RemoveAssetDroppedListener(int id);

    std::unordered_map<uint32_t, ResourceItem*>& AssetDic() { return m_AssetDic; }
    const CMapList<ResourceItem>& NoRefrenceAssetMapList() const { return m_NoRefrenceAssetMapList; }
    // Pending requests of a class, in arrival order.
    const std::vector<AsyncLoadResParam*>& LoadingAssetList(LoadResPriority priority) const {
        return m_LoadingAssetList[priority];
    }
    const std::unordered_map<uint32_t, AsyncLoadResParam*>& LoadingAssetDic() const {
        return m_LoadingAssetDic;
    }

    // Tests run in one process: stops the loader, drops every pending request and forgets the cache
    // (rows are reset to count 0 with no object). Reset ObjectManager before and AssetBundleManager after.
    // Dropped-asset listeners stay: they belong to whoever added them.
    void ResetForTesting();

  private:
    engine::Asset* LoadResourceOfType(const std::string& path, std::optional<engine::AssetType> type);
    // Catalogue row with its bundle, and the asset loaded from it (null when either is missing).
    engine::Asset* LoadFromBundle(uint32_t crc, std::optional<engine::AssetType> type, ResourceItem** item);

    ResourceItem* GetCacheResouceItem(uint32_t crc, int addRefcount = 1);
    // False when nothing was cached (no row or no object); the row's bundle references are then given back.
    bool CacheResource(const std::string& path, ResourceItem* item, uint32_t crc, engine::Asset* obj,
                       int addRefcount = 1);
    void WashOut();
    void DestoryResourceItem(ResourceItem* item, bool destroyCache = false);
    void NotifyAssetDropped(uint32_t crc);

    AsyncLoadResParam* PendingRequest(const std::string& path, uint32_t crc, LoadResPriority priority,
                                      bool isSprite);
    engine::Routine AsyncLoadCor();
    void StopLoader();
    void FinishRequest(AsyncLoadResParam* loadingItem, ResourceItem* item, engine::Asset* obj);
    int64_t NowTicks() const;
    float RealTimeNow() const;

    int64_t m_Guid = 0;
    std::vector<std::pair<int, OnAssetDropped>> m_AssetDroppedListeners;
    int m_LastListenerId = 0;
    std::unordered_map<uint32_t, ResourceItem*> m_AssetDic;
    CMapList<ResourceItem> m_NoRefrenceAssetMapList;
    ClassObjectPool<AsyncLoadResParam> m_AsyncLoadResParamPool{50};
    ClassObjectPool<AsyncCallBack> m_AsyncCallBackPool{100};
    engine::Ref<engine::Component> m_Startmono;
    engine::RoutineId m_LoaderRoutine = 0;
    // The request the loader is waiting on (off its list, still pending) and the row it opened bundles for.
    AsyncLoadResParam* m_InFlight = nullptr;
    ResourceItem* m_InFlightItem = nullptr;
    std::array<std::vector<AsyncLoadResParam*>, RES_NUM> m_LoadingAssetList;
    std::unordered_map<uint32_t, AsyncLoadResParam*> m_LoadingAssetDic;
};

}  // namespace cubefill
