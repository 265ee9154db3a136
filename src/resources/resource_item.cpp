/*
 * Stores reference counts, reporting any that fall below zero, and blanks callback and request
 * records so they can be used again.
 */
#include "resources/resource_item.h"

#include "engine/core/log.h"

namespace cubefill {

void ResourceItem::SetRefCount(int value) {
    m_RefCount = value;
    // A negative count is logged but kept, not raised to 0, so a later increase starts from the
    // negative value.
    if (m_RefCount < 0) {
        engine::Log::Info(std::to_string(m_RefCount));
        engine::Asset* obj = m_Obj.Get();
        engine::Log::Error("refCount < 0, " + (obj ? obj->Name() : std::string("name is null")));
    }
}

void AsyncCallBack::Reset() {
    m_DealFinish = nullptr;
    m_DealResObjFinish = nullptr;
    m_ResObj = nullptr;
    m_Param1.reset();
    m_Param2.reset();
    m_Param3.reset();
}

void AsyncLoadResParam::Reset() {
    // clear() keeps the capacity, so a recycled request takes waiters without allocating.
    m_CallBackList.clear();
    m_Crc = 0;
    m_Path.clear();
    m_Priority = RES_SLOW;
    m_IsSprite = false;
}

}  // namespace cubefill
