/*
 * Turns template assets into scene nodes and parks released nodes for reuse, in one queue per path
 * CRC. A record borrowed from the class pool follows each node: loading fills it, cloning gives it
 * a node, and an entry keyed by the node's instance id lets a release find it again. That entry
 * stays while the node is parked. A parked record gives up its template reference and takes it
 * again on reuse. Asynchronous requests wait in a separate map by guid until they finish or are
 * cancelled.
 */
#include "resources/object_manager.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/templates/node_template.h"
#include "resources/crc32.h"
#include "resources/offline_data.h"
#include "resources/resource_manager.h"

namespace cubefill {

namespace {

int32_t KeyOf(const engine::Node* node) {
    return static_cast<int32_t>(node->InstanceId());
}

}  // namespace

ObjectManager::ObjectManager() {
    // Ready before Init, so nothing depends on the start-up order to have records.
    m_ResourceObjClassPool = GetOrCreateClassPool<ResourceObj>(1000);
    RegisterOfflineDataComponents();
}

ObjectManager::~ObjectManager() {
    StopListeningToCache();
}

// May run again: the nodes are replaced, but the listener is added only while the handle is 0, so
// a dropped asset is not reported twice.
void ObjectManager::Init(engine::Node* recyclePoolTrs, engine::Node* sceneTrs) {
    m_ResourceObjClassPool = GetOrCreateClassPool<ResourceObj>(1000);
    RecyclePoolTrs = recyclePoolTrs;
    SceneTrs = sceneTrs;
    if (!m_DropListener)
        m_DropListener = ResourceManager::Instance()->AddAssetDroppedListener(
            [this](uint32_t crc) { ClearPoolObject(crc); });
}

// The listener captures this, so it must be gone before the manager is. Zeroing the handle makes a
// second call harmless, as when the destructor follows ResetForTesting.
void ObjectManager::StopListeningToCache() {
    if (!m_DropListener) return;
    ResourceManager::Instance()->RemoveAssetDroppedListener(m_DropListener);
    m_DropListener = 0;
}

// Takes from the front while ReleaseResource appends at the back, so the copy parked longest is
// reused first. Null means the caller has to load.
ResourceObj* ObjectManager::GetObjectFromPool(uint32_t crc) {
    auto it = m_ObjectPoolDic.find(crc);
    if (it == m_ObjectPoolDic.end()) return nullptr;
    std::deque<ResourceObj*>& pool = it->second;
    while (!pool.empty()) {
        ResourceObj* resObj = pool.front();
        pool.pop_front();
        if (!resObj->m_CloneObj) {
            // Its node was destroyed behind the pool's back; the record is of no further use (pooled
            // records hold no template reference, so there is nothing to give back).
            Forget(resObj);
            continue;
        }
        // Takes again the reference that parking gave up, so the template counts as used while the
        // node is out.
        ResourceManager::Instance()->IncreaseResourceRef(crc, 1);
        if (OfflineData* offline = resObj->m_OfflineData.Get()) offline->ResetProp();
        resObj->m_Already = false;
        return resObj;
    }
    return nullptr;
}

// Drops the id entry and then the record; removing the record from its parking queue is left to
// the caller. A destroyed node can no longer tell its id, so its entry is found by scanning for
// the record pointer.
void ObjectManager::Forget(ResourceObj* resObj) {
    if (engine::Node* clone = resObj->m_CloneObj.Get())
        m_ResourceObjDic.erase(KeyOf(clone));
    else
        std::erase_if(m_ResourceObjDic, [resObj](const auto& entry) { return entry.second == resObj; });
    RecycleRecord(resObj);
}

// Expects the record to be loaded already. Failure shows only as a record without a node, which
// the callers test for.
void ObjectManager::CreateClone(ResourceObj* resObj) {
    ResourceItem* item = resObj->m_ResItem;
    if (!item || !item->m_Obj) return;
    auto* tmpl = dynamic_cast<engine::NodeTemplate*>(item->m_Obj.Get());
    engine::World* world = RecyclePoolTrs ? &RecyclePoolTrs->GetWorld() : engine::World::Current();
    // Made without a parent; callers place the node under SceneTrs when asked to.
    engine::Node* clone = tmpl && world ? tmpl->Instantiate(*world, nullptr) : nullptr;
    if (!clone) {
        if (!tmpl) engine::Log::Error("not a template: " + item->m_Obj->Name());
        // The reference taken for the template is given back, so a failed instantiation leaves no trace.
        ResourceManager::Instance()->ReleaseResource(resObj, false);
        resObj->m_ResItem = nullptr;
        return;
    }
    resObj->m_CloneObj = clone;
    resObj->m_OfflineData = clone->GetComponent<OfflineData>();
}

// Reset comes first because the class pool expects clean records. The record must not be touched
// afterwards: a full pool frees it instead of keeping it.
void ObjectManager::RecycleRecord(ResourceObj* resObj) {
    resObj->Reset();
    m_ResourceObjClassPool->Recycle(resObj);
}

// A parked copy spares the load and the clone. It keeps the m_bClear it was created with; the
// bClear argument marks only new records.
engine::Node* ObjectManager::InstantiateObject(const std::string& path, bool setSceneObj, bool bClear) {
    const uint32_t crc = CRC32::GetCRC32(path);
    ResourceObj* resObj = GetObjectFromPool(crc);
    if (!resObj) {
        resObj = m_ResourceObjClassPool->Spawn(true);
        resObj->m_Crc = crc;
        resObj->m_bClear = bClear;
        ResourceManager::Instance()->LoadResource(path, resObj);
        CreateClone(resObj);
    }
    engine::Node* node = resObj->m_CloneObj.Get();
    if (!node) {
        RecycleRecord(resObj);
        return nullptr;
    }
    if (setSceneObj && SceneTrs) node->SetParent(SceneTrs.Get(), false);
    // Does nothing for a reused node, whose entry survived parking.
    m_ResourceObjDic.try_emplace(KeyOf(node), resObj);
    return node;
}

// maxCacheCount 0 never parks, a negative value parks without limit, and a positive one parks
// while the queue is shorter. With 2 and two copies already waiting, a third goes to the resource
// cache's release instead.
void ObjectManager::ReleaseResource(engine::Node* obj, int maxCacheCount, bool destoryCache,
                                    bool recycleParent) {
    if (!obj) return;
    auto it = m_ResourceObjDic.find(KeyOf(obj));
    if (it == m_ResourceObjDic.end()) {
        engine::Log::Info(obj->Name() + "不属于ObjectManager!");
        return;
    }
    ResourceObj* resObj = it->second;
    if (!resObj) {
        engine::Log::Error("缓存的ResourceObj为空");
        return;
    }
    // Parked nodes are still in the id map, so a second release gets this far. Queuing the record
    // twice would lend one node to two callers.
    if (resObj->m_Already) {
        engine::Log::Error(obj->Name() + "已被放回对象池");
        return;
    }
    if (maxCacheCount != 0) {
        std::deque<ResourceObj*>& pool = m_ObjectPoolDic[resObj->m_Crc];
        // Happens before the limit is checked, so a copy that finds the queue full has been hidden
        // as well.
        if (engine::Node* clone = resObj->m_CloneObj.Get()) {
            // Without a recycle node to hide it under, a parked node is deactivated where it is.
            if (recycleParent && RecyclePoolTrs)
                clone->SetParent(RecyclePoolTrs.Get(), true);
            else
                clone->SetActive(false);
        }
        if (maxCacheCount < 0 || pool.size() < static_cast<size_t>(maxCacheCount)) {
            pool.push_back(resObj);
            resObj->m_Already = true;
            ResourceManager::Instance()->DecreaseResourceRef(resObj, 1);
            return;
        }
    }
    // The cache needs the record's contents, so it is released there before RecycleRecord wipes
    // it.
    m_ResourceObjDic.erase(it);
    ResourceManager::Instance()->ReleaseResource(resObj, destoryCache);
    RecycleRecord(resObj);
}

// Leaves at least count copies parked if the instantiations succeed. Copies already waiting are
// counted in: with one parked and a count of 3, one is reused and two are made.
void ObjectManager::PreloadNode(const std::string& path, int count, bool clear) {
    if (count <= 0) return;
    std::vector<engine::Node*> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (engine::Node* node = InstantiateObject(path, false, clear)) nodes.push_back(node);
    // Released only after the whole loop; releasing inside it would hand the same node back on
    // each pass and leave a single copy.
    for (engine::Node* node : nodes) ReleaseResource(node, -1, false, true);
}

int64_t ObjectManager::InstantiateObjectAsync(const std::string& path, OnAsyncObjFinish dealFinish,
                                              LoadResPriority priority, bool setSceneObj, AsyncParam param1,
                                              AsyncParam param2, AsyncParam param3, bool bClear) {
    if (path.empty()) return -1;
    const uint32_t crc = CRC32::GetCRC32(path);
    // With a copy parked, dealFinish runs before this method returns and no request is registered.
    if (ResourceObj* resObj = GetObjectFromPool(crc)) {
        engine::Node* node = resObj->m_CloneObj.Get();
        if (setSceneObj && SceneTrs) node->SetParent(SceneTrs.Get(), false);
        if (dealFinish) dealFinish(path, node, param1, param2, param3);
        return resObj->m_Guid;
    }
    const int64_t guid = ResourceManager::Instance()->CreateGuid();
    ResourceObj* resObj = m_ResourceObjClassPool->Spawn(true);
    resObj->m_Crc = crc;
    resObj->m_SetSceneParent = setSceneObj;
    resObj->m_bClear = bClear;
    resObj->m_Guid = guid;
    resObj->m_DealFinish = std::move(dealFinish);
    resObj->m_Param1 = std::move(param1);
    resObj->m_Param2 = std::move(param2);
    resObj->m_Param3 = std::move(param3);
    // Entered before the load starts, so a completion arriving during that call would still find
    // its entry to erase.
    m_AsyncResObjDic[guid] = resObj;
    ResourceManager::Instance()->AsyncLoadResource(
        path, resObj,
        [this](const std::string& p, ResourceObj* obj, const AsyncParam& a1, const AsyncParam& a2,
               const AsyncParam& a3) { OnLoadResObjFinish(p, obj, a1, a2, a3); },
        priority);
    return guid;
}

void ObjectManager::OnLoadResObjFinish(const std::string& path, ResourceObj* resObj, const AsyncParam& param1,
                                       const AsyncParam& param2, const AsyncParam& param3) {
    if (!resObj) return;
    // The row carries one reference for this record when the template loaded (none when it did not).
    if (resObj->m_ResItem && resObj->m_ResItem->m_Obj) CreateClone(resObj);
    // Erased before the callback, which therefore sees the request as no longer loading.
    m_AsyncResObjDic.erase(resObj->m_Guid);
    engine::Node* node = resObj->m_CloneObj.Get();
    if (node && resObj->m_SetSceneParent && SceneTrs) node->SetParent(SceneTrs.Get(), false);
    // Copied out because the callback may release the node, which can reset or free the record
    // that holds it.
    OnAsyncObjFinish dealFinish = resObj->m_DealFinish;
    // Registered before the callback so that the callback can already release the node.
    if (node && dealFinish) m_ResourceObjDic.try_emplace(KeyOf(node), resObj);
    if (dealFinish) dealFinish(path, node, param1, param2, param3);
    // A record whose node cannot be given back (none was made, or nobody was told of it) goes back to
    // the record pool; its node, if any, stays unregistered.
    if (!node || !dealFinish) RecycleRecord(resObj);
}

// The record is recycled only once the resource manager has let go of it. If that refuses, the
// request stays registered and false is returned.
bool ObjectManager::CancleAsyncLoad(int64_t guid) {
    auto it = m_AsyncResObjDic.find(guid);
    if (it == m_AsyncResObjDic.end() || !it->second) return false;
    ResourceObj* resObj = it->second;
    if (!ResourceManager::Instance()->CancleAsyncLoad(resObj)) return false;
    m_AsyncResObjDic.erase(it);
    RecycleRecord(resObj);
    return true;
}

bool ObjectManager::IsAsyncLoading(int64_t guid) const {
    auto it = m_AsyncResObjDic.find(guid);
    return it != m_AsyncResObjDic.end() && it->second;
}

OfflineData* ObjectManager::FindOfflineData(engine::Node* obj) const {
    if (!obj) return nullptr;
    auto it = m_ResourceObjDic.find(KeyOf(obj));
    return it != m_ResourceObjDic.end() && it->second ? it->second->m_OfflineData.Get() : nullptr;
}

// True for parked nodes too, since their entries remain.
bool ObjectManager::IsObjectManagerCreate(const engine::Node* obj) const {
    if (!obj) return false;
    auto it = m_ResourceObjDic.find(KeyOf(obj));
    return it != m_ResourceObjDic.end() && it->second;
}

// Removes only records marked m_bClear; others stay parked and keep the queue alive.
void ObjectManager::ClearPoolList(std::deque<ResourceObj*>& list) {
    if (list.empty()) return;
    const uint32_t crc = list.front()->m_Crc;  // one pool per template
    // Walks backwards so that an erase shifts only records already visited. With flags true,
    // false, true it erases index 2, skips 1, erases 0 and leaves one.
    for (size_t i = list.size(); i-- > 0;) {
        ResourceObj* resObj = list[i];
        if (!resObj->m_bClear) continue;
        // Read before Forget, which resets the record. The node is destroyed after it, because
        // Forget needs the live node for its id.
        engine::Node* clone = resObj->m_CloneObj.Get();
        Forget(resObj);
        if (clone) clone->Destroy();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The last parked copy gone, the template may leave the cache like any other released asset.
    if (list.empty()) ResourceManager::Instance()->PoolCleared(crc);
}

void ObjectManager::ClearCache() {
    for (auto it = m_ObjectPoolDic.begin(); it != m_ObjectPoolDic.end();) {
        ClearPoolList(it->second);
        it = it->second.empty() ? m_ObjectPoolDic.erase(it) : std::next(it);
    }
}

// Also reached through the listener when the cache drops an asset.
void ObjectManager::ClearPoolObject(uint32_t crc) {
    auto it = m_ObjectPoolDic.find(crc);
    if (it == m_ObjectPoolDic.end()) return;
    ClearPoolList(it->second);
    if (it->second.empty()) m_ObjectPoolDic.erase(it);
}

// Includes records whose node was destroyed while parked, until GetObjectFromPool or a clear
// discards them.
size_t ObjectManager::PooledCount(uint32_t crc) const {
    auto it = m_ObjectPoolDic.find(crc);
    return it == m_ObjectPoolDic.end() ? 0 : it->second.size();
}

void ObjectManager::ResetForTesting() {
    // Parked records are in this map as well as in the queues, so the queues are just cleared;
    // recycling from both would return a record twice.
    for (auto& [key, resObj] : m_ResourceObjDic)
        if (resObj) RecycleRecord(resObj);
    m_ResourceObjDic.clear();
    m_ObjectPoolDic.clear();
    // Pending requests are dropped by ResourceManager::ResetForTesting; their records come back here.
    for (auto& [guid, resObj] : m_AsyncResObjDic)
        if (resObj) RecycleRecord(resObj);
    m_AsyncResObjDic.clear();
    RecyclePoolTrs.Reset();
    SceneTrs.Reset();
    StopListeningToCache();
}

}  // namespace cubefill
