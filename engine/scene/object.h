#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Base of every engine object with an identity: nodes, components and loaded assets.
// The instance id is unique among live objects; a destroyed object reads as absent through Ref at once,
// even while its memory lives on until the end of the frame.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint32_t InstanceId() const { return id_; }
    bool IsDestroyed() const { return destroyed_; }

    // The live object with this id, or null.
    static Object* FindById(uint32_t id);
    static size_t LiveCount();

  protected:
    Object();

  private:
    friend class Node;
    friend class World;
    void MarkDestroyed() { destroyed_ = true; }

    uint32_t id_;
    bool destroyed_ = false;
};

// A weak reference: Get() returns null once the object is destroyed (at once) or deleted.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : ptr_(object), id_(object ? object->InstanceId() : 0) {}  // NOLINT: implicit by design

    T* Get() const {
        if (!ptr_) return nullptr;
        Object* live = Object::FindById(id_);
        if (live != static_cast<const Object*>(ptr_) || ptr_->IsDestroyed()) return nullptr;
        return ptr_;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    void Reset() { *this = Ref(); }

  private:
    T* ptr_ = nullptr;
    uint32_t id_ = 0;
};

}  // namespace engine
