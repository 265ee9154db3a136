#pragma once

namespace cubefill {

// Base of the plain (non-component) managers: one instance, created on first access, kept for the run.
// The game runs on one thread, so nothing is locked.
template <typename T>
class Singleton {
  public:
    static T* Instance() {
        if (!mInstance) mInstance = new T();
        return mInstance;
    }

  protected:
    Singleton() = default;

  private:
    static inline T* mInstance = nullptr;
};

}  // namespace cubefill
