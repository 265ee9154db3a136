#pragma once

#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace cubefill {

// Base of the manager components: one instance in the world, found or created on first access,
// its node kept across scene loads. A duplicate removes its own node when it is created.
template <typename T>
class ComponentSingleton : public engine::Component {
  public:
    static T* Instance() {
        if (T* live = mInstance.Get()) return live;
        // Recursive: attaching the new component runs its creation step, which reads Instance again.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        engine::World* world = engine::World::Current();
        if (!world) {
            engine::Log::Error("no world to create the singleton component in");
            return nullptr;
        }
        mInstance = world->FindFirstActive<T>();
        if (!mInstance) {
            engine::Node* node = world->CreateNode("");
            T* created = node->AddComponent<T>();
            mInstance = created;
            node->SetKeptAcrossLoads(true);
            node->SetName(created->TypeName());
        }
        return mInstance.Get();
    }

  protected:
    ComponentSingleton() = default;

    // The creation step; derived classes that replace it call this first.
    void Awake() override {
        GetNode()->SetKeptAcrossLoads(true);
        T* instance = Instance();
        if (!instance) {
            mInstance = static_cast<T*>(this);
        } else if (instance != static_cast<T*>(this)) {
            GetNode()->Destroy();
        }
    }

  private:
    static inline engine::Ref<T> mInstance;
    static inline std::recursive_mutex mMutex;
};

}  // namespace cubefill
