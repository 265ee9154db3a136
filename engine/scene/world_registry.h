#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

namespace world_registry_detail {

// A small number per type, handed out on first use; indexes the registry's slots.
inline size_t NewTypeSlot() {
    static size_t next = 0;
    return next++;
}

template <typename T>
size_t TypeSlot() {
    static const size_t slot = NewTypeSlot();
    return slot;
}

}  // namespace world_registry_detail

// What a world keeps by type: for a kind of component, its live members in order of attachment (the
// component adds itself when it is attached to a node of the world and removes itself when it is freed);
// and for a kind of per-world service (a tween manager), the one the world runs. Queries of one world never
// see another world's members, and nothing here outlives the world.
class WorldRegistry {
  public:
    WorldRegistry() = default;
    WorldRegistry(const WorldRegistry&) = delete;
    WorldRegistry& operator=(const WorldRegistry&) = delete;

    // The members of kind T, in order of attachment, destroyed ones awaiting the end of the frame included.
    template <typename T>
    const std::vector<T*>& List() const {
        return ListOf<T>();
    }
    template <typename T>
    void Add(T* member) {
        ListOf<T>().push_back(member);
    }
    // Order is kept: queries break ties by attachment. Members usually go last-in first-out (a subtree is
    // freed last child first), so the search starts at the back.
    template <typename T>
    void Remove(T* member) {
        std::vector<T*>& list = ListOf<T>();
        auto it = std::find(list.rbegin(), list.rend(), member);
        if (it != list.rend()) list.erase(std::next(it).base());
    }

    // The world's service of type T, or null. The registry does not own it.
    template <typename T>
    T* Service() const {
        const size_t slot = world_registry_detail::TypeSlot<T>();
        return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
    }
    template <typename T>
    void SetService(T* service) {
        const size_t slot = world_registry_detail::TypeSlot<T>();
        if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
        services_[slot] = service;
    }

  private:
    struct ListBase {
        virtual ~ListBase() = default;
    };
    template <typename T>
    struct TypedList final : ListBase {
        std::vector<T*> members;
    };

    template <typename T>
    std::vector<T*>& ListOf() const {
        const size_t slot = world_registry_detail::TypeSlot<T>();
        if (slot >= lists_.size()) lists_.resize(slot + 1);
        if (!lists_[slot]) lists_[slot] = std::make_unique<TypedList<T>>();
        return static_cast<TypedList<T>*>(lists_[slot].get())->members;
    }

    // Made on first use, so a const query of a kind nobody attached yet still gets its (empty) list.
    mutable std::vector<std::unique_ptr<ListBase>> lists_;
    std::vector<void*> services_;
};

}  // namespace engine
