// Heap use of a test program, for peak-memory checks: replaces the global operator new and delete, so
// include it from exactly one source file of a test program. Each block carries its size in front.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap_peak {

inline std::atomic<size_t> now{0};
inline std::atomic<size_t> peak{0};
inline constexpr size_t kHeader = alignof(std::max_align_t);

inline void* Allocate(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t current = now += size;
    for (size_t seen = peak; current > seen && !peak.compare_exchange_weak(seen, current);) {
    }
    return static_cast<char*>(block) + kHeader;
}

inline void* AllocateNoThrow(size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

inline void Release(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    now -= *static_cast<size_t*>(block);
    std::free(block);
}

}  // namespace heap_peak

void* operator new(size_t size) {
    return heap_peak::Allocate(size);
}
void* operator new[](size_t size) {
    return heap_peak::Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return heap_peak::AllocateNoThrow(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return heap_peak::AllocateNoThrow(size);
}
void operator delete(void* p) noexcept {
    heap_peak::Release(p);
}
void operator delete[](void* p) noexcept {
    heap_peak::Release(p);
}
void operator delete(void* p, size_t) noexcept {
    heap_peak::Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    heap_peak::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    heap_peak::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    heap_peak::Release(p);
}

namespace heap_peak {

// The most the heap grew above where it stood while fn ran.
template <class Fn>
size_t PeakDuring(Fn fn) {
    const size_t before = now;
    peak = before;
    fn();
    return peak - before;
}

}  // namespace heap_peak
