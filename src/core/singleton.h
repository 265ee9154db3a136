#pragma once

#include <atomic>
#include <mutex>

namespace cubefill {

// Base of the plain (non-component) managers: one instance, created on first access, kept for the run.
template <typename T>
class Singleton {
  public:
    static T* Instance() {
        if (T* instance = mInstance.load(std::memory_order_acquire)) return instance;
        // Two threads asking first would otherwise both create one; the second test sees the winner's.
        std::lock_guard<std::mutex> lock(mMutex);
        T* instance = mInstance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new T();
            mInstance.store(instance, std::memory_order_release);
        }
        return instance;
    }

  protected:
    Singleton() = default;

  private:
    static inline std::atomic<T*> mInstance{nullptr};
    static inline std::mutex mMutex;
};

}  // namespace cubefill
