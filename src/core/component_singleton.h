#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace cubefill {

// The simple name of a manager type, for log lines.
std::string SingletonName(const std::type_info& type);

// Base of the manager components: one instance per world, its node kept across scene loads. A duplicate
// in the same world removes its own node when it is created.
//
// Reaching a manager never makes one. The game's start-up makes each manager, once, in a fixed order
// (GameRoot, beside InstallGame); everything else finds it:
//   - Instance(): for code that runs only while the game is up. A missing manager is a fault of the
//     start-up: it is said in the log (once, until one is found again) and the result is null.
//   - Find(): for code that asks whether the manager is there (teardown, tools, optional services):
//     the same lookup, null without a word.
// Both read the world's own list of instances (no scan of its components). Main thread only.
template <typename T>
class ComponentSingleton : public engine::Component {
  public:
    // The instance of World::Current(), the world the game runs in, or null with an error line.
    static T* Instance() {
        engine::World* world = engine::World::Current();
        T* found = world ? FindIn(*world) : nullptr;
        if (found) {
            missingSaidIn_.reset();
            noWorldSaid_ = false;
        } else {
            SayMissing(world);
        }
        return found;
    }

    // The instance of World::Current(), or null.
    static T* Find() {
        engine::World* world = engine::World::Current();
        return world ? FindIn(*world) : nullptr;
    }

    // The instance of a given world, or null.
    static T* FindIn(const engine::World& world) {
        if (T* live = mInstance.Get(); live && &live->GetWorld() == &world) return live;
        T* found = FirstActiveIn(world);
        // The last world asked is the one remembered; another world's instance is looked up in its list.
        if (found) mInstance = found;
        return found;
    }

    // Makes the manager on a root node of its own named after the type, kept across loads: how the
    // start-up makes the managers that do not live on the root's node.
    static T* CreateIn(engine::World& world) {
        engine::Node* node = world.CreateNode("");
        T* made = node->AddComponent<T>();
        node->SetKeptAcrossLoads(true);
        node->SetName(made->TypeName());
        return made;
    }

  protected:
    ComponentSingleton() = default;

    // The creation step; derived classes that replace it call this first.
    void Awake() override {
        GetNode()->SetKeptAcrossLoads(true);
        T* instance = FindIn(GetWorld());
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

    // Once per world (and once without one) until the manager is found again, so a caller asking every
    // frame does not fill the log.
    static void SayMissing(const engine::World* world) {
        if (world) {
            if (missingSaidIn_.lock().get() == world) return;
            missingSaidIn_ = world->Lifetime();
        } else {
            if (noWorldSaid_) return;
            noWorldSaid_ = true;
        }
        engine::Log::Error(std::string(world ? "no " : "no world, so no ") + SingletonName(typeid(T)) +
                           " to reach: it is made by the game's start-up, never on demand");
    }

    static inline engine::Ref<T> mInstance;
    static inline std::weak_ptr<engine::World> missingSaidIn_;
    static inline bool noWorldSaid_ = false;
};

}  // namespace cubefill
