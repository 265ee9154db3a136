#pragma once

#include <cstdint>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "resources/resource_item.h"

namespace cubefill {

class OfflineData;

// One node handed out by ObjectManager, from its template until the node is destroyed.
class ResourceObj {
  public:
    uint32_t m_Crc = 0;
    // The template's cache row.
    ResourceItem* m_ResItem = nullptr;
    engine::Ref<engine::Node> m_CloneObj;
    // The pooled node may be destroyed by ClearCache and ClearPoolObject.
    bool m_bClear = true;
    // Id of an asynchronous instantiation; 0 otherwise.
    int64_t m_Guid = 0;
    // True while the node sits in a pool.
    bool m_Already = false;
    // Asynchronous instantiation: put the node under the scene node when it arrives.
    bool m_SetSceneParent = false;
    OnAsyncObjFinish m_DealFinish;
    AsyncParam m_Param1;
    AsyncParam m_Param2;
    AsyncParam m_Param3;
    // The OfflineData component on the clone's root, if any.
    engine::Ref<OfflineData> m_OfflineData;

    void Reset();
};

}  // namespace cubefill
