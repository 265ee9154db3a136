#pragma once

#include <string>
#include <unordered_map>

#include "core/singleton.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"

namespace cubefill {

// Loads UI assets: plain assets from the built-in resources folder (optionally remembered by path) and
// panel nodes from templates through the object pools.
class UIResManager : public Singleton<UIResManager> {
  public:
    // The remembered asset for path (null when it is not a T), else a fresh load from the built-in
    // resources folder, remembered when isCatch is set. A missing asset logs an error and gives null.
    template <class T>
    T* LoadResource(const std::string& path, bool isCatch) {
        if (auto it = ht.find(path); it != ht.end()) {
            if (engine::Asset* cached = it->second.Get()) return dynamic_cast<T*>(cached);
            ht.erase(it);  // unloaded since: load it again
        }
        T* asset = engine::ResourcesFolder::Contains(path) ? engine::ResourcesFolder::Load<T>(path) : nullptr;
        if (!asset) {
            engine::Log::Error("UIResManager/Instance()/TResource 提取的资源找不到，请检查。 path=" + path);
            return nullptr;
        }
        if (isCatch) ht[path] = asset;
        return asset;
    }

    // A new node of the template at path from the object pools; isCatch has no effect. Null with an
    // error line on failure.
    engine::Node* LoadAsset(const std::string& path, bool isCatch);

    size_t CachedCount() const { return ht.size(); }
    // Tests run in one process: forgets the remembered assets.
    void ResetForTesting() { ht.clear(); }

  private:
    std::unordered_map<std::string, engine::Ref<engine::Asset>> ht;
};

}  // namespace cubefill
