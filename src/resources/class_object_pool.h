#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"

namespace cubefill {

// Type-erased base so a registry can own pools of different record types.
class ClassObjectPoolBase {
  public:
    virtual ~ClassObjectPoolBase() = default;
};

// A stack of ready-made records, filled up front so that hot paths hand out records without allocating.
// The pool owns every record it made, whether waiting in it or handed out: Spawn lends a plain pointer,
// Recycle takes it back, and whatever is still out when the pool goes is freed with it. The caller
// resets a record before recycling it. A pointer the pool did not make, or one already back in it, is
// refused with a log line, so a mistake cannot put a record on the stack twice.
template <typename T>
class ClassObjectPool : public ClassObjectPoolBase {
  public:
    explicit ClassObjectPool(int maxCount) : m_MaxCount(maxCount) {
        if (maxCount > 0) {
            m_Records.reserve(static_cast<size_t>(maxCount));
            m_Pool.reserve(static_cast<size_t>(maxCount));
            for (int i = 0; i < maxCount; ++i) {
                Entry* entry = Create();
                entry->waiting = true;
                m_Pool.push_back(entry);
            }
        }
    }
    ClassObjectPool(const ClassObjectPool&) = delete;
    ClassObjectPool& operator=(const ClassObjectPool&) = delete;

    // The record given back last, or a fresh one when the stack is empty and createIfPoolEmpty; else null.
    T* Spawn(bool createIfPoolEmpty) {
        Entry* entry = nullptr;
        if (!m_Pool.empty()) {
            entry = m_Pool.back();
            m_Pool.pop_back();
        } else if (createIfPoolEmpty) {
            entry = Create();
        }
        if (!entry) return nullptr;
        entry->waiting = false;
        ++m_NoRecycleCount;
        return entry->record.get();
    }

    // Takes the record back; false when it is refused, or when the pool already holds m_MaxCount and the
    // record is freed instead.
    bool Recycle(T* obj) {
        if (!obj) return false;
        auto it = m_Records.find(obj);
        if (it == m_Records.end()) {
            engine::Log::Error("refused to take back a record this pool did not make", "ClassObjectPool");
            return false;
        }
        Entry& entry = it->second;
        if (entry.waiting) {
            engine::Log::Error("refused to take back a record already in the pool", "ClassObjectPool");
            return false;
        }
        --m_NoRecycleCount;
        if (m_MaxCount > 0 && m_Pool.size() >= static_cast<size_t>(m_MaxCount)) {
            m_Records.erase(it);
            return false;
        }
        entry.waiting = true;
        m_Pool.push_back(&entry);
        return true;
    }

    int MaxCount() const { return m_MaxCount; }
    int NoRecycleCount() const { return m_NoRecycleCount; }
    size_t PooledCount() const { return m_Pool.size(); }
    // Every record the pool holds, waiting or handed out.
    size_t OwnedCount() const { return m_Records.size(); }

  private:
    struct Entry {
        std::unique_ptr<T> record;
        bool waiting = false;
    };

    Entry* Create() {
        auto record = std::make_unique<T>();
        T* key = record.get();
        // Map nodes keep their address, so the stack can point at the entries themselves.
        return &m_Records.emplace(key, Entry{std::move(record), false}).first->second;
    }

    std::unordered_map<const T*, Entry> m_Records;
    // The stack of waiting records; the top is the one given back last.
    std::vector<Entry*> m_Pool;
    int m_MaxCount = 0;
    // Handed out minus given back; informational.
    int m_NoRecycleCount = 0;
};

}  // namespace cubefill
