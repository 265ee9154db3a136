/*
 * Puts a ResourceObj back to its declared defaults; the reference count of its cache row is not
 * lowered here.
 */
#include "resources/resource_obj.h"

#include "resources/offline_data.h"

namespace cubefill {

void ResourceObj::Reset() {
    m_Crc = 0;
    m_ResItem = nullptr;
    m_CloneObj.Reset();
    m_DealFinish = nullptr;
    m_Param1.reset();
    m_Param2.reset();
    m_Param3.reset();
    m_OfflineData.Reset();
    m_Guid = 0;
    m_bClear = true;
    m_Already = false;
    m_SetSceneParent = false;
}

}  // namespace cubefill
