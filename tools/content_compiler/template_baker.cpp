/*
 * Parses a template, instantiates it in a temporary world, lets its OfflineData record the tree
 * and captures the result as JSON. The component types must be registered beforehand, since
 * instantiation depends on them. The nodes live in the temporary world and only the JSON leaves
 * the function.
 */
#include "template_baker.h"

#include <memory>
#include <optional>

#include "content_error.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/templates/node_template.h"
#include "resources/offline_data.h"

using namespace cubefill;

namespace {

// A world of its own for the duration of one bake; whichever world was current before is current again
// afterwards.
class ScratchWorld {
  public:
    // The current world is noted before the new one is constructed, so it can be restored later.
    ScratchWorld() : previous_(engine::World::Current()) { world_.emplace(); }
    ~ScratchWorld() {
        // The temporary world is destroyed first, so its teardown cannot affect the world made
        // current afterwards.
        world_.reset();
        if (previous_) previous_->MakeCurrent();
    }
    engine::World& Get() { return *world_; }

  private:
    // Not owned; null when no world was current.
    engine::World* previous_;
    std::optional<engine::World> world_;
};

}  // namespace

nlohmann::json BakeTemplate(const std::string& key, const std::string& text, engine::AssetBundle* own,
                            const std::string& where) {
    nlohmann::json source;
    try {
        source = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        throw ContentError(where + ": bad JSON: " + e.what());
    }
    std::string error;
    std::unique_ptr<engine::NodeTemplate> prefab = engine::NodeTemplate::FromJson(key, source, &error);
    if (!prefab) throw ContentError(where + ": bad template: " + error);
    prefab->SetOwnBundle(own);

    // Declared after the template, so the world and its nodes are destroyed before it.
    ScratchWorld scratch;
    engine::Node* root = prefab->TryInstantiate(scratch.Get(), nullptr, &error);
    if (!root) throw ContentError(where + ": the template does not instantiate: " + error);
    OfflineData* offline = root->GetComponent<OfflineData>();
    if (!offline) offline = root->AddComponent<OfflineData>();
    // Has to run before Capture, which would otherwise save the tree without the recorded state.
    offline->BindData();
    nlohmann::json baked = engine::NodeTemplate::Capture(root);
    if (baked.is_null()) throw ContentError(where + ": the template could not be captured");
    return baked;
}
