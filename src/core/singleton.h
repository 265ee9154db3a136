#pragma once

#include <mutex>

namespace cubefill {

// Base of the plain (non-component) managers: one instance, created on first access, kept for the run.
template <typename T>
class Singleton {
  public:
    static T* Instance() {
        if (mInstance) return mInstance;
        std::lock_guard<std::mutex> lock(mMutex);
        // Main-thread use only: there is no second test inside the lock.
        mInstance = new T();
        return mInstance;
    }

  protected:
    Singleton() = default;

  private:
    static inline T* mInstance = nullptr;
    static inline std::mutex mMutex;
};

}  // namespace cubefill
