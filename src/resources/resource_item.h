#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/scene/object.h"

namespace cubefill {

class ResourceObj;

// One catalogue row (made by AssetBundleManager, which owns it) and, while its asset is loaded, the
// resource cache's entry for that asset.
class ResourceItem {
  public:
    uint32_t m_Crc = 0;
    std::string m_AssetName;
    std::string m_ABName;
    // Bundles the row's bundle depends on; empty when it has none.
    std::vector<std::string> m_DependAssetBundle;
    engine::Ref<engine::AssetBundle> m_AssetBundle;
    engine::Ref<engine::Asset> m_Obj;
    // Instance id of m_Obj, to find the row from the object.
    int32_t m_Guid = 0;
    // Real seconds since start at the last load, lookup or count change (kept for diagnostics).
    float m_LastUserTime = 0;
    // May be dropped by ClearCache; preloaded rows are not.
    bool m_Clear = true;

    int RefCount() const { return m_RefCount; }
    // Stores any value; a negative one is logged (the count itself, then an error with the asset name).
    void SetRefCount(int value);

  private:
    int32_t m_RefCount = 0;
};

enum LoadResPriority : int32_t {
    RES_HIGHT = 0,
    RES_MIDDLE = 1,
    RES_SLOW = 2,
    RES_NUM = 3,
};

// Opaque caller values handed back to completion callbacks; an empty std::any is "none".
using AsyncParam = std::any;

// Completion of an asynchronous asset load: the asset (null when it could not be loaded) and the caller's
// three values. Asynchronous instantiation uses the same type with the new node as the object.
using OnAsyncObjFinish =
    std::function<void(const std::string& path, engine::Object* obj, const AsyncParam& param1,
                       const AsyncParam& param2, const AsyncParam& param3)>;
// Completion of an asynchronous template load for the object pools.
using OnAsyncResObjFinish =
    std::function<void(const std::string& path, ResourceObj* resObj, const AsyncParam& param1,
                       const AsyncParam& param2, const AsyncParam& param3)>;

// One waiter on a pending load.
class AsyncCallBack {
  public:
    OnAsyncObjFinish m_DealFinish;
    OnAsyncResObjFinish m_DealResObjFinish;
    ResourceObj* m_ResObj = nullptr;
    AsyncParam m_Param1;
    AsyncParam m_Param2;
    AsyncParam m_Param3;

    void Reset();
};

// One pending asynchronous load: at most one per key, with every waiter in arrival order.
class AsyncLoadResParam {
  public:
    std::vector<AsyncCallBack*> m_CallBackList;
    uint32_t m_Crc = 0;
    std::string m_Path;
    // Load the asset as an image sprite rather than as its main object.
    bool m_IsSprite = false;
    LoadResPriority m_Priority = RES_SLOW;

    void Reset();
};

}  // namespace cubefill
