/*
 * Loads assets out of bundles by the CRC32 of their path and keeps them in m_AssetDic under a
 * reference count. A lookup adds references and a release takes one away; a row left at zero is
 * dropped at once or waits in m_NoRefrenceAssetMapList until WashOut, ClearCache or a new user
 * reaches it. Asynchronous requests queue by priority, and a routine on m_Startmono loads them one
 * by one and passes the result to every waiter. The rows belong to AssetBundleManager, so a
 * pointer to one outlives its place in the cache.
 */
#include "resources/resource_manager.h"

#include <algorithm>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "resources/asset_bundle_manager.h"
#include "resources/crc32.h"

namespace cubefill {

ResourceManager::ResourceManager() {
    for (auto& list : m_LoadingAssetList) list.reserve(50);
    m_LoadingAssetDic.reserve(64);
    m_AssetDic.reserve(1024);
}

// The old loader is stopped while m_Startmono still names the component it runs on, so calling
// this again never leaves two loaders on the same lists. With a null component no loader starts:
// asynchronous requests for uncached assets then stay queued until a later Init, while synchronous
// loads work as usual.
void ResourceManager::Init(engine::Component* mono) {
    StopLoader();
    m_Startmono = mono;
    if (mono) m_LoaderRoutine = mono->StartRoutine(AsyncLoadCor());
}

void ResourceManager::StopLoader() {
    if (engine::Component* mono = m_Startmono.Get(); mono && m_LoaderRoutine)
        mono->StopRoutine(m_LoaderRoutine);
    m_LoaderRoutine = 0;
    // A request the stopped loader was waiting on goes back to the front of its list, with the bundle
    // references it had taken given back, so a restarted loader serves it again.
    if (m_InFlight) {
        if (m_InFlightItem) AssetBundleManager::Instance()->ReleaseAsset(m_InFlightItem);
        // The request's entry in m_LoadingAssetDic was never removed, so callers asking for the
        // same key in the meantime still join it and its waiters are kept.
        auto& list = m_LoadingAssetList[m_InFlight->m_Priority];
        list.insert(list.begin(), m_InFlight);
    }
    m_InFlight = nullptr;
    m_InFlightItem = nullptr;
}

// Wall-clock time in units of 100 ns: 1 ms gives 10000 ticks, so MAXLOADRESTIME has to be in the
// same unit. The loader component's world is preferred while it sits on a node, otherwise the
// current world is used. Without a world the result is 0.
int64_t ResourceManager::NowTicks() const {
    engine::Component* mono = m_Startmono.Get();
    engine::World* world = mono && mono->GetNode() ? &mono->GetWorld() : engine::World::Current();
    return world ? static_cast<int64_t>(world->GetClock().WallClockMs() * 10000.0) : 0;
}

float ResourceManager::RealTimeNow() const {
    engine::World* world = engine::World::Current();
    return world ? static_cast<float>(world->GetClock().RealTime()) : 0.0f;
}

// --- cache ---

ResourceItem* ResourceManager::GetCacheResouceItem(uint32_t crc, int addRefcount) {
    auto it = m_AssetDic.find(crc);
    if (it == m_AssetDic.end()) return nullptr;
    ResourceItem* item = it->second;
    item->SetRefCount(item->RefCount() + addRefcount);
    item->m_LastUserTime = RealTimeNow();
    // A row going from 0 to 1 may still be waiting in the unreferenced list and has to leave it.
    // At 2 or more it already left when the first reference was taken.
    if (item->RefCount() <= 1) m_NoRefrenceAssetMapList.Remove(item);
    return item;
}

// Enters a freshly loaded asset under its row with addRefcount references. False means nothing was
// cached and no reference was taken, and the bundles opened for the row, if there is one, have
// been given back, so callers need no cleanup of their own.
bool ResourceManager::CacheResource(const std::string& path, ResourceItem* item, uint32_t /*crc*/,
                                    engine::Asset* obj, int addRefcount) {
    // Room is made before the new row is entered, so a row cached without references cannot be
    // washed out by its own arrival.
    WashOut();
    if (!item) engine::Log::Error("ResourceItem is null, path: " + path);
    if (!obj) engine::Log::Error("ResourceLoad Fail: " + path);
    if (!item) return false;
    if (!obj) {
        // Nothing is cached for a failed load, so the bundles opened for it are given back at once.
        AssetBundleManager::Instance()->ReleaseAsset(item);
        return false;
    }
    item->m_Obj = obj;
    item->m_Guid = static_cast<int32_t>(obj->InstanceId());
    item->m_LastUserTime = RealTimeNow();
    item->SetRefCount(item->RefCount() + addRefcount);
    // A referenced row has no place in the unreferenced list; one left unreferenced joins it, so the
    // wash-out can reach it.
    if (item->RefCount() > 0)
        m_NoRefrenceAssetMapList.Remove(item);
    else
        m_NoRefrenceAssetMapList.InsertToHead(item);
    m_AssetDic[item->m_Crc] = item;
    return true;
}

// Once the unreferenced list reaches MAXCACHECOUNT, half of that number is dropped from the back,
// where the rows inserted longest ago are. With a limit of 10, a list of 10 shrinks to 5, leaving
// space for several releases before the next round. m_Clear is not consulted here, so preloaded
// rows can go too.
void ResourceManager::WashOut() {
    while (m_NoRefrenceAssetMapList.Size() >= MAXCACHECOUNT) {
        for (int i = 0; i < MAXCACHECOUNT / 2; ++i) {
            ResourceItem* item = m_NoRefrenceAssetMapList.Back();
            if (!item) break;
            DestoryResourceItem(item, true);
            // A row that could not be dropped (referenced again, or no longer cached) leaves the list
            // anyway, so the loop always ends.
            m_NoRefrenceAssetMapList.Remove(item);
        }
    }
}

// The common end of every release. A row still referenced is left alone, one at zero is parked at
// the head of the unreferenced list, and with destroyCache it is dropped together with its asset
// and bundle references.
void ResourceManager::DestoryResourceItem(ResourceItem* item, bool destroyCache) {
    if (!item || item->RefCount() > 0) return;
    if (!destroyCache) {
        m_NoRefrenceAssetMapList.InsertToHead(item);
        return;
    }
    // Erasing comes first and doubles as a guard: a listener called below that releases the same
    // key finds it no longer cached, so the bundle references are not given back twice.
    if (m_AssetDic.erase(item->m_Crc) == 0) return;
    m_NoRefrenceAssetMapList.Remove(item);
    // Pooled copies go first: they may show the asset the bundle is about to drop.
    NotifyAssetDropped(item->m_Crc);
    engine::AssetBundle* bundle = item->m_AssetBundle.Get();
    // Matches the use AcquireAsset counted. It has to precede the release of the row's bundles,
    // after which the bundle itself may be gone.
    if (bundle && item->m_Obj.Get()) bundle->ReleaseAsset(item->m_AssetName);
    AssetBundleManager::Instance()->ReleaseAsset(item);
    item->m_Obj.Reset();
}

// Opens the row's bundles and fetches its asset; an empty type accepts whatever is stored. The row
// is written to *item even when the asset is missing or of the wrong type, because CacheResource
// needs it to give the opened bundles back.
engine::Asset* ResourceManager::LoadFromBundle(uint32_t crc, std::optional<engine::AssetType> type,
                                               ResourceItem** item) {
    ResourceItem* row = AssetBundleManager::Instance()->LoadResourceAssetBundle(crc);
    *item = row;
    if (!row) return nullptr;
    engine::AssetBundle* bundle = row->m_AssetBundle.Get();
    if (!bundle) return nullptr;
    if (engine::Asset* existing = row->m_Obj.Get())
        return !type || existing->Type() == *type ? existing : nullptr;
    // A counted use: when the cache drops the row, the bundle may drop the decoded asset too.
    engine::Asset* asset = bundle->AcquireAsset(row->m_AssetName);
    if (asset && type && asset->Type() != *type) {
        engine::Log::Error("bundle '" + bundle->Name() + "': asset '" + row->m_AssetName + "' is a " +
                               engine::AssetTypeName(asset->Type()) + ", not a " +
                               engine::AssetTypeName(*type),
                           "AssetBundle");
        // The use was counted before the type could be checked, so a mismatch has to undo it.
        bundle->ReleaseAsset(row->m_AssetName);
        return nullptr;
    }
    return asset;
}

engine::Asset* ResourceManager::LoadResourceOfType(const std::string& path,
                                                   std::optional<engine::AssetType> type) {
    if (path.empty()) return nullptr;
    const uint32_t crc = CRC32::GetCRC32(path);
    if (ResourceItem* item = GetCacheResouceItem(crc, 1)) return item->m_Obj.Get();
    ResourceItem* item = nullptr;
    engine::Asset* obj = LoadFromBundle(crc, type, &item);
    return CacheResource(path, item, crc, obj, 1) ? obj : nullptr;
}

// Gives back the record itself even when the load failed, so callers must look at m_ResItem: set
// means one reference is held for the record, null means none. Only a null record yields null.
ResourceObj* ResourceManager::LoadResource(const std::string& path, ResourceObj* resObj) {
    if (!resObj) return nullptr;
    const uint32_t crc = resObj->m_Crc != 0 ? resObj->m_Crc : CRC32::GetCRC32(path);
    if (ResourceItem* item = GetCacheResouceItem(crc, 1)) {
        resObj->m_ResItem = item;
        return resObj;
    }
    ResourceItem* item = nullptr;
    engine::Asset* obj = LoadFromBundle(crc, std::nullopt, &item);
    if (CacheResource(path, item, crc, obj, 1)) {
        resObj->m_ResItem = item;
        // Copied on a first load only. On a cache hit the row keeps the setting it already has,
        // whatever this record asks for.
        item->m_Clear = resObj->m_bClear;
    } else {
        // No reference was taken, so the record must not look as if it held one.
        resObj->m_ResItem = nullptr;
    }
    return resObj;
}

void ResourceManager::PreloadRes(const std::string& path) {
    if (path.empty()) return;
    const uint32_t crc = CRC32::GetCRC32(path);
    if (GetCacheResouceItem(crc, 0)) return;
    ResourceItem* item = nullptr;
    engine::Asset* obj = LoadFromBundle(crc, std::nullopt, &item);
    if (!CacheResource(path, item, crc, obj, 1)) return;
    // Keeps the row out of ClearCache. The count goes to 1 for the load and back to 0 below, which
    // leaves the asset cached but unreferenced.
    item->m_Clear = false;
    // Released through the row itself rather than by scanning for the object, which another key may share.
    item->SetRefCount(item->RefCount() - 1);
    DestoryResourceItem(item, false);
}

// --- references ---

int ResourceManager::IncreaseResourceRef(uint32_t crc, int count) {
    auto it = m_AssetDic.find(crc);
    if (it == m_AssetDic.end()) return 0;
    ResourceItem* item = it->second;
    item->SetRefCount(item->RefCount() + count);
    item->m_LastUserTime = RealTimeNow();
    if (item->RefCount() > 0) m_NoRefrenceAssetMapList.Remove(item);
    return item->RefCount();
}

int ResourceManager::IncreaseResourceRef(ResourceObj* resObj, int count) {
    return resObj ? IncreaseResourceRef(resObj->m_Crc, count) : 0;
}

// Lowers the count and does nothing else: a row reaching 0 stays cached and is not put in the
// unreferenced list. PoolCleared or one of the ReleaseResource overloads does that.
int ResourceManager::DecreaseResourceRef(uint32_t crc, int count) {
    auto it = m_AssetDic.find(crc);
    if (it == m_AssetDic.end()) return 0;
    ResourceItem* item = it->second;
    item->SetRefCount(item->RefCount() - count);
    item->m_LastUserTime = RealTimeNow();
    return item->RefCount();
}

int ResourceManager::DecreaseResourceRef(ResourceObj* resObj, int count) {
    return resObj ? DecreaseResourceRef(resObj->m_Crc, count) : 0;
}

// Parks a row whose count was lowered to zero by DecreaseResourceRef, so the wash-out can reach it
// from now on. A row with references left, or a key no longer cached, is untouched.
void ResourceManager::PoolCleared(uint32_t crc) {
    auto it = m_AssetDic.find(crc);
    if (it != m_AssetDic.end() && it->second->RefCount() <= 0) DestoryResourceItem(it->second, false);
}

// --- releasing ---

bool ResourceManager::ReleaseResource(ResourceObj* resObj, bool destoryObj) {
    if (!resObj) return false;
    engine::Node* clone = resObj->m_CloneObj.Get();
    auto it = m_AssetDic.find(resObj->m_Crc);
    if (it == m_AssetDic.end()) {
        engine::Log::Error("AssetDic不存在该资源: " + (clone ? clone->Name() : std::string()));
        return false;
    }
    ResourceItem* item = it->second;
    // The node goes before the reference, since giving that back may drop the asset the node
    // shows. The row was read out of the iterator beforehand because destroying a node can run
    // code that changes m_AssetDic.
    if (clone) clone->Destroy();
    item->SetRefCount(item->RefCount() - 1);
    DestoryResourceItem(item, destoryObj);
    return true;
}

// Finds the row by scanning the whole cache for the object's instance id, which costs more than
// the path overload's direct lookup. It expects the loaded asset, not a node made from it, because
// m_Guid holds the asset's id.
bool ResourceManager::ReleaseResource(engine::Object* obj, bool destoryObj) {
    if (!obj) return false;
    const auto guid = static_cast<int32_t>(obj->InstanceId());
    ResourceItem* item = nullptr;
    for (auto& [crc, row] : m_AssetDic) {
        if (row->m_Guid == guid) {
            item = row;
            break;
        }
    }
    if (!item) {
        auto* asset = dynamic_cast<engine::Asset*>(obj);
        auto* node = dynamic_cast<engine::Node*>(obj);
        engine::Log::Error("AssetDic不存在该资源: " + (asset  ? asset->Name()
                                                       : node ? node->Name()
                                                              : std::string()));
        return false;
    }
    item->SetRefCount(item->RefCount() - 1);
    DestoryResourceItem(item, destoryObj);
    return true;
}

bool ResourceManager::ReleaseResource(const std::string& path, bool destoryObj) {
    if (path.empty()) return false;
    auto it = m_AssetDic.find(CRC32::GetCRC32(path));
    if (it == m_AssetDic.end()) {
        engine::Log::Error("AssetDic不存在该资源: " + path);
        return false;
    }
    ResourceItem* item = it->second;
    item->SetRefCount(item->RefCount() - 1);
    DestoryResourceItem(item, destoryObj);
    return true;
}

void ResourceManager::ClearCache() {
    // Gathered first because dropping a row erases it from m_AssetDic, which would break the loop
    // over it. Rows still referenced are passed over by DestoryResourceItem, and so is one that a
    // listener dropped in the meantime.
    std::vector<ResourceItem*> clearable;
    for (auto& [crc, item] : m_AssetDic)
        if (item->m_Clear) clearable.push_back(item);
    for (ResourceItem* item : clearable) DestoryResourceItem(item, true);
}

int ResourceManager::AddAssetDroppedListener(OnAssetDropped listener) {
    // An empty listener is not stored and gets 0, so a caller can treat 0 as having no listener.
    if (!listener) return 0;
    m_AssetDroppedListeners.emplace_back(++m_LastListenerId, std::move(listener));
    return m_LastListenerId;
}

void ResourceManager::RemoveAssetDroppedListener(int id) {
    std::erase_if(m_AssetDroppedListeners, [id](const auto& entry) { return entry.first == id; });
}

void ResourceManager::NotifyAssetDropped(uint32_t crc) {
    // By index, on a copy of each listener: clearing a pool destroys nodes, whose components may release
    // assets (dropping more of them) or add and remove listeners while this runs.
    for (size_t i = 0; i < m_AssetDroppedListeners.size(); ++i) {
        OnAssetDropped listener = m_AssetDroppedListeners[i].second;
        listener(crc);
    }
}

// --- asynchronous loading ---

void ResourceManager::AsyncLoadResource(const std::string& path, OnAsyncObjFinish dealFinish,
                                        LoadResPriority priority, bool isSprite, AsyncParam param1,
                                        AsyncParam param2, AsyncParam param3, uint32_t crc) {
    if (crc == 0) crc = CRC32::GetCRC32(path);
    if (ResourceItem* item = GetCacheResouceItem(crc, 1)) {
        if (dealFinish) dealFinish(path, item->m_Obj.Get(), param1, param2, param3);
        return;
    }
    AsyncLoadResParam* para = PendingRequest(path, crc, priority, isSprite);
    AsyncCallBack* callBack = m_AsyncCallBackPool.Spawn(true);
    callBack->m_DealFinish = std::move(dealFinish);
    callBack->m_Param1 = std::move(param1);
    callBack->m_Param2 = std::move(param2);
    callBack->m_Param3 = std::move(param3);
    para->m_CallBackList.push_back(callBack);
}

// The waiter keeps the bare record pointer, so the record must stay alive until its callback has
// run or CancleAsyncLoad has removed it. Its m_Crc should be set beforehand: cancelling looks the
// request up by that field and not by the path.
void ResourceManager::AsyncLoadResource(const std::string& path, ResourceObj* resObj,
                                        OnAsyncResObjFinish dealFinish, LoadResPriority priority) {
    if (!resObj) return;
    const uint32_t crc = resObj->m_Crc != 0 ? resObj->m_Crc : CRC32::GetCRC32(path);
    if (ResourceItem* item = GetCacheResouceItem(crc, 1)) {
        resObj->m_ResItem = item;
        if (dealFinish) dealFinish(path, resObj, resObj->m_Param1, resObj->m_Param2, resObj->m_Param3);
        return;
    }
    AsyncLoadResParam* para = PendingRequest(path, crc, priority, false);
    AsyncCallBack* callBack = m_AsyncCallBackPool.Spawn(true);
    callBack->m_DealResObjFinish = std::move(dealFinish);
    callBack->m_ResObj = resObj;
    para->m_CallBackList.push_back(callBack);
}

AsyncLoadResParam* ResourceManager::PendingRequest(const std::string& path, uint32_t crc,
                                                   LoadResPriority priority, bool isSprite) {
    // A later caller joins the request as it stands, and its own priority and isSprite are
    // ignored. Asking with RES_HIGHT for a key already queued as RES_SLOW does not move it
    // forward.
    if (auto it = m_LoadingAssetDic.find(crc); it != m_LoadingAssetDic.end()) return it->second;
    // An out-of-range class would index past the lists; it is served as the lowest.
    if (priority < RES_HIGHT || priority >= RES_NUM) priority = RES_SLOW;
    AsyncLoadResParam* para = m_AsyncLoadResParamPool.Spawn(true);
    para->m_Crc = crc;
    para->m_Path = path;
    para->m_Priority = priority;
    para->m_IsSprite = isSprite;
    m_LoadingAssetDic.emplace(crc, para);
    m_LoadingAssetList[priority].push_back(para);
    return para;
}

// Removes the record's waiters and, if nobody else waits, the whole request. True is returned only
// in that last case: with other waiters left the result is false although this record's callback
// will no longer run.
bool ResourceManager::CancleAsyncLoad(ResourceObj* resObj) {
    if (!resObj) return false;
    auto it = m_LoadingAssetDic.find(resObj->m_Crc);
    if (it == m_LoadingAssetDic.end()) return false;
    AsyncLoadResParam* para = it->second;
    auto& list = m_LoadingAssetList[para->m_Priority];
    auto listed = std::find(list.begin(), list.end(), para);
    // A request the loader has taken is still in the map but in no list. It can no longer be
    // cancelled, and its callback will run.
    if (listed == list.end()) return false;
    auto& callBacks = para->m_CallBackList;
    // Backwards, so erasing an entry does not shift those still to be checked.
    for (size_t i = callBacks.size(); i-- > 0;) {
        AsyncCallBack* callBack = callBacks[i];
        if (callBack && callBack->m_ResObj == resObj) {
            callBack->Reset();
            m_AsyncCallBackPool.Recycle(callBack);
            callBacks.erase(callBacks.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!callBacks.empty()) return false;
    list.erase(listed);
    m_LoadingAssetDic.erase(it);
    para->Reset();
    m_AsyncLoadResParamPool.Recycle(para);
    return true;
}

// Caches the loaded asset and answers every waiter, then returns the request to its pool. The path
// handed to the callbacks is a reference into the request, which is why recycling comes last.
void ResourceManager::FinishRequest(AsyncLoadResParam* loadingItem, ResourceItem* item, engine::Asset* obj) {
    const uint32_t crc = loadingItem->m_Crc;
    const std::string& path = loadingItem->m_Path;
    // Off the pending map before any callback runs: a callback asking for the key again then finds it
    // cached, or (after a failure) starts a fresh request, instead of joining this finished one.
    m_LoadingAssetDic.erase(crc);
    // One reference is taken per waiter, so three waiters raise the count by 3 and each has to
    // release its own. All are counted before the first callback, so one that releases at once
    // cannot drop the asset the others are about to receive.
    const int waiters = static_cast<int>(loadingItem->m_CallBackList.size());

    auto cached = m_AssetDic.find(crc);
    if (item && cached != m_AssetDic.end() && cached->second == item && item->m_Obj) {
        // A synchronous load cached the asset while this one was on its way: that entry already holds
        // the bundle references, so the ones taken here are given back.
        AssetBundleManager::Instance()->ReleaseAsset(item);
        obj = item->m_Obj.Get();
        IncreaseResourceRef(crc, waiters);
    } else if (!CacheResource(path, item, crc, obj, waiters)) {
        // Both are cleared so that a failure looks the same to both kinds of waiter: a null asset,
        // or a record with a null m_ResItem.
        obj = nullptr;
        item = nullptr;
    }

    engine::Component* mono = m_Startmono.Get();
    for (AsyncCallBack* callBack : loadingItem->m_CallBackList) {
        if (callBack->m_DealFinish) {
            OnAsyncObjFinish deal = std::move(callBack->m_DealFinish);
            callBack->m_DealFinish = nullptr;
            // A throwing callback must not end the loader, which every later request depends on.
            engine::World::GuardCall(
                [&] { deal(path, obj, callBack->m_Param1, callBack->m_Param2, callBack->m_Param3); },
                "asynchronous load callback", mono);
        }
        if (callBack->m_DealResObjFinish && callBack->m_ResObj) {
            ResourceObj* resObj = callBack->m_ResObj;
            // Set before the callback, which learns from the record whether the template was
            // loaded.
            resObj->m_ResItem = item;
            OnAsyncResObjFinish deal = std::move(callBack->m_DealResObjFinish);
            callBack->m_DealResObjFinish = nullptr;
            engine::World::GuardCall(
                [&] { deal(path, resObj, resObj->m_Param1, resObj->m_Param2, resObj->m_Param3); },
                "asynchronous load callback", mono);
        }
        callBack->Reset();
        m_AsyncCallBackPool.Recycle(callBack);
    }
    loadingItem->m_CallBackList.clear();
    loadingItem->Reset();
    m_AsyncLoadResParamPool.Recycle(loadingItem);
}

// Endless routine serving one request at a time. In a pass the two higher classes are drained
// first, then at most one RES_SLOW request is served, because i moves past the last class after
// it. With three RES_HIGHT and two RES_SLOW requests queued, the first pass serves four and the
// last one waits for the next pass.
engine::Routine ResourceManager::AsyncLoadCor() {
    int64_t lastYieldTime = 0;
    while (true) {
        bool haveYield = false;
        int i = 0;
        while (i < RES_NUM) {
            // Re-chosen before every request, so higher classes that arrive meanwhile go first.
            if (!m_LoadingAssetList[RES_HIGHT].empty())
                i = RES_HIGHT;
            else if (!m_LoadingAssetList[RES_MIDDLE].empty())
                i = RES_MIDDLE;
            auto& loadingList = m_LoadingAssetList[i];
            if (loadingList.empty()) {
                ++i;
                continue;
            }
            AsyncLoadResParam* loadingItem = loadingList.front();
            loadingList.erase(loadingList.begin());
            // The wait below may be the point where the routine is stopped, and by then the
            // request is in no list. StopLoader finds it through this field and puts it back.
            m_InFlight = loadingItem;

            ResourceItem* item = AssetBundleManager::Instance()->LoadResourceAssetBundle(loadingItem->m_Crc);
            m_InFlightItem = item;
            engine::Asset* obj = nullptr;
            if (engine::AssetBundle* bundle = item ? item->m_AssetBundle.Get() : nullptr) {
                std::shared_ptr<engine::AssetLoadOperation> op =
                    bundle->LoadAssetAsync(item->m_AssetName, loadingItem->m_IsSprite, true);
                co_await engine::WaitFor(op);
                obj = op ? op->GetAsset() : nullptr;
                // Waiting may have taken several frames, so the time slice is counted afresh from
                // here.
                lastYieldTime = NowTicks();
            }
            // Cleared before the callbacks run: if one of them stops the loader, a request already
            // being finished must not be queued again.
            m_InFlight = nullptr;
            m_InFlightItem = nullptr;
            FinishRequest(loadingItem, item, obj);

            // Work done without a wait, such as long callbacks or failed rows, is cut off after
            // MAXLOADRESTIME and continues in the next frame.
            if (NowTicks() - lastYieldTime > MAXLOADRESTIME) {
                co_await engine::NextFrame();
                haveYield = true;
                lastYieldTime = NowTicks();
            }
            ++i;
        }
        if (!haveYield && NowTicks() - lastYieldTime > MAXLOADRESTIME) {
            co_await engine::NextFrame();
            lastYieldTime = NowTicks();
        }
        // Reached in every pass, so the loop does not spin within a single frame when all lists
        // are empty.
        co_await engine::NextFrame();
    }
}

// --- tests ---

void ResourceManager::ResetForTesting() {
    // First, while m_Startmono is still set. It also puts a request in flight back into its list,
    // so the loop below recycles it with the others.
    StopLoader();
    for (auto& list : m_LoadingAssetList) {
        for (AsyncLoadResParam* para : list) {
            for (AsyncCallBack* callBack : para->m_CallBackList) {
                callBack->Reset();
                m_AsyncCallBackPool.Recycle(callBack);
            }
            para->Reset();
            m_AsyncLoadResParamPool.Recycle(para);
        }
        list.clear();
    }
    m_LoadingAssetDic.clear();
    // Rows are emptied directly instead of through DestoryResourceItem, so no dropped-asset
    // listener is called and bundle references are not given back here. The listeners themselves
    // stay registered.
    for (auto& [crc, item] : m_AssetDic) {
        item->SetRefCount(0);
        item->m_Obj.Reset();
    }
    m_AssetDic.clear();
    m_NoRefrenceAssetMapList.Clear();
    m_Guid = 0;
    m_Startmono.Reset();
}

}  // namespace cubefill
