#pragma once

#include <memory>
#include <vector>

namespace cubefill {

// Type-erased base so a registry can own pools of different record types.
class ClassObjectPoolBase {
  public:
    virtual ~ClassObjectPoolBase() = default;
};

// A stack of ready-made records, filled up front so that hot paths hand out records without allocating.
// The pool owns the records waiting in it; a spawned record belongs to whoever took it until it is
// recycled (recycling hands ownership back; recycling into a full pool deletes the record). The caller
// resets a record before recycling it, and recycles each record once.
template <typename T>
class ClassObjectPool : public ClassObjectPoolBase {
  public:
    explicit ClassObjectPool(int maxCount) : m_MaxCount(maxCount) {
        if (maxCount > 0) {
            m_Pool.reserve(static_cast<size_t>(maxCount));
            for (int i = 0; i < maxCount; ++i) m_Pool.push_back(std::make_unique<T>());
        }
    }
    ClassObjectPool(const ClassObjectPool&) = delete;
    ClassObjectPool& operator=(const ClassObjectPool&) = delete;

    // A record from the stack, or a fresh one when the stack is empty and createIfPoolEmpty; else null.
    T* Spawn(bool createIfPoolEmpty) {
        std::unique_ptr<T> obj;
        if (!m_Pool.empty()) {
            obj = std::move(m_Pool.back());
            m_Pool.pop_back();
            if (!obj && createIfPoolEmpty) obj = std::make_unique<T>();
        } else if (createIfPoolEmpty) {
            obj = std::make_unique<T>();
        }
        if (obj) ++m_NoRecycleCount;
        return obj.release();
    }

    // Takes the record back; false (and the record is deleted) when the pool already holds m_MaxCount.
    bool Recycle(T* obj) {
        if (!obj) return false;
        --m_NoRecycleCount;
        if (m_MaxCount > 0 && m_Pool.size() >= static_cast<size_t>(m_MaxCount)) {
            delete obj;
            return false;
        }
        m_Pool.emplace_back(obj);
        return true;
    }

    int MaxCount() const { return m_MaxCount; }
    int NoRecycleCount() const { return m_NoRecycleCount; }
    size_t PooledCount() const { return m_Pool.size(); }

  protected:
    std::vector<std::unique_ptr<T>> m_Pool;
    int m_MaxCount = 0;
    // Handed out minus given back; informational.
    int m_NoRecycleCount = 0;
};

}  // namespace cubefill
