#pragma once

#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace cubefill {

// Base of the manager components: one instance per world, found or created on first access, its node
// kept across scene loads. A duplicate in the same world removes its own node when it is created.
template <typename T>
class ComponentSingleton : public engine::Component {
  public:
    // The instance of World::Current(), the world the game runs in.
    static T* Instance() {
        engine::World* world = engine::World::Current();
        if (!world) {
            engine::Log::Error("no world to create the singleton component in");
            return nullptr;
        }
        return InstanceIn(*world);
    }

    // The instance of a given world, found or created there.
    static T* InstanceIn(engine::World& world) {
        if (T* live = mInstance.Get(); live && &live->GetWorld() == &world) return live;
        // Recursive: attaching the new component runs its creation step, which reads the instance again.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        T* found = FirstActiveIn(world);
        if (!found) {
            engine::Node* node = world.CreateNode("");
            found = node->AddComponent<T>();
            node->SetKeptAcrossLoads(true);
            node->SetName(found->TypeName());
        }
        // The last world asked is the one remembered; another world's instance is looked up in its list.
        mInstance = found;
        return mInstance.Get();
    }

  protected:
    ComponentSingleton() = default;

    // The creation step; derived classes that replace it call this first.
    void Awake() override {
        GetNode()->SetKeptAcrossLoads(true);
        T* instance = InstanceIn(GetWorld());
        if (instance != static_cast<T*>(this)) GetNode()->Destroy();
    }

    // Each world lists its instances, so finding one never scans the world's other components.
    void JoinWorld(engine::WorldRegistry& registry) override { registry.Add(static_cast<T*>(this)); }
    void LeaveWorld(engine::WorldRegistry& registry) override { registry.Remove(static_cast<T*>(this)); }

  private:
    // The first live instance of the world on a node active in the hierarchy, in order of attachment.
    static T* FirstActiveIn(const engine::World& world) {
        for (T* t : world.Registry().template List<T>())
            if (!t->IsDestroyed() && t->GetNode()->ActiveInHierarchy()) return t;
        return nullptr;
    }

    static inline engine::Ref<T> mInstance;
    static inline std::recursive_mutex mMutex;
};

}  // namespace cubefill
