#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "core/singleton.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "resources/class_object_pool.h"
#include "resources/resource_item.h"
#include "resources/resource_obj.h"

namespace cubefill {

class OfflineData;

// Creates scene nodes from templates and takes them back for reuse. A node given back waits, parked under
// the inactive recycle node, in its template's pool; taken out again it is put back into its template's
// state by the template's OfflineData. Also owns the registry of typed record pools.
//
// A template that cannot be loaded yields no node: InstantiateObject returns null (the resource cache
// has logged why) and takes no reference.
class ObjectManager : public Singleton<ObjectManager> {
  public:
    ObjectManager();
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // Also starts listening to the resource cache, so a template it drops takes its pooled nodes along.
    void Init(engine::Node* recyclePoolTrs, engine::Node* sceneTrs);

    engine::Node* InstantiateObject(const std::string& path, bool setSceneObj = false, bool bClear = true);
    // maxCacheCount: -1 no limit, 0 destroy at once, n keep at most n pooled nodes of the template.
    void ReleaseResource(engine::Node* obj, int maxCacheCount = -1, bool destoryCache = false,
                         bool recycleParent = true);
    void PreloadNode(const std::string& path, int count = 1, bool clear = false);

    // The request id, -1 for an empty path. On a pool hit the callback runs at once and the pooled
    // record's own id comes back (0 for a node made synchronously).
    int64_t InstantiateObjectAsync(const std::string& path, OnAsyncObjFinish dealFinish,
                                   LoadResPriority priority, bool setSceneObj = false, AsyncParam param1 = {},
                                   AsyncParam param2 = {}, AsyncParam param3 = {}, bool bClear = true);
    // True when the pending instantiation was cancelled.
    bool CancleAsyncLoad(int64_t guid);
    bool IsAsyncLoading(int64_t guid) const;

    OfflineData* FindOfflineData(engine::Node* obj) const;
    bool IsObjectManagerCreate(const engine::Node* obj) const;

    void ClearCache();
    void ClearPoolObject(uint32_t crc);

    template <class T>
    ClassObjectPool<T>* GetOrCreateClassPool(int maxCount) {
        auto& slot = m_ClassPoolDic[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<ClassObjectPool<T>>(maxCount);
        return static_cast<ClassObjectPool<T>*>(slot.get());
    }

    // Nodes waiting in a template's pool.
    size_t PooledCount(uint32_t crc) const;
    size_t CreatedCount() const { return m_ResourceObjDic.size(); }

    // Tests run in one process: forgets every node and pending request (the nodes are left to their
    // world) and the two parent nodes, and stops listening to the cache until the next Init. Typed record
    // pools stay registered.
    void ResetForTesting();

    engine::Ref<engine::Node> RecyclePoolTrs;
    engine::Ref<engine::Node> SceneTrs;

  private:
    ResourceObj* GetObjectFromPool(uint32_t crc);
    void OnLoadResObjFinish(const std::string& path, ResourceObj* resObj, const AsyncParam& param1,
                            const AsyncParam& param2, const AsyncParam& param3);
    // Instantiates the template of resObj's row into m_CloneObj; gives the reference back on failure.
    void CreateClone(ResourceObj* resObj);
    void RecycleRecord(ResourceObj* resObj);
    // Unregisters the record (by its node, or by a scan when the node is gone) and recycles it.
    void Forget(ResourceObj* resObj);
    // Destroys the pooled nodes with m_bClear of one pool, last given back first.
    void ClearPoolList(std::deque<ResourceObj*>& list);
    void StopListeningToCache();

    std::unordered_map<uint32_t, std::deque<ResourceObj*>> m_ObjectPoolDic;
    ClassObjectPool<ResourceObj>* m_ResourceObjClassPool = nullptr;
    std::unordered_map<int32_t, ResourceObj*> m_ResourceObjDic;
    std::unordered_map<int64_t, ResourceObj*> m_AsyncResObjDic;
    std::unordered_map<std::type_index, std::unique_ptr<ClassObjectPoolBase>> m_ClassPoolDic;
    // The cache's id of this manager's dropped-asset listener; 0 before Init.
    int m_DropListener = 0;
};

}  // namespace cubefill
