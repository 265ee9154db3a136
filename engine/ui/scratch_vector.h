#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

// A vector borrowed from a per-thread pool for the length of one scope, so the UI's walks, which run
// every frame, reuse the same storage instead of allocating it anew.
//
// Borrowers nest: a pointer handler called during a dispatch may start another raycast or dispatch.
// Each level of nesting gets its own vector, so an inner borrower never disturbs the outer one's
// contents. Borrowing is strictly last-in first-out, which is why the type can live only on the stack
// (no copies, no moves). The vector is empty when borrowed; what it holds when returned stays in the
// pool until the next borrow clears it.
template <class T>
class ScratchVector {
  public:
    ScratchVector() : vector_(Borrow()) {}
    ~ScratchVector() { --State().depth; }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() const { return vector_; }
    std::vector<T>* operator->() const { return &vector_; }

  private:
    struct Pool {
        // One vector per nesting level; held by pointer so the vectors stay put when the pool grows.
        std::vector<std::unique_ptr<std::vector<T>>> levels;
        size_t depth = 0;
    };

    // Never destroyed, like the engine's registries: a world torn down during static destruction may
    // still walk its UI after thread-local objects are gone.
    static Pool& State() {
        thread_local Pool* pool = new Pool();
        return *pool;
    }

    static std::vector<T>& Borrow() {
        Pool& pool = State();
        if (pool.depth == pool.levels.size()) pool.levels.push_back(std::make_unique<std::vector<T>>());
        std::vector<T>& v = *pool.levels[pool.depth++];
        v.clear();
        return v;
    }

    std::vector<T>& vector_;
};

}  // namespace engine
