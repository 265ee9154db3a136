#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class AssetBundle;
}

// Records a template's reset state at authoring time: instantiates the authored template in a headless
// world (the assets it names must be reachable: its own bundle `own` and the bundles it depends on open),
// gives its root an OfflineData unless it has one (of any kind), runs BindData and captures the tree back
// to template JSON, which then carries the recorded arrays. `where` names the source for messages.
// Throws ContentError on bad JSON, an unknown component type or a reference that does not resolve.
nlohmann::json BakeTemplate(const std::string& key, const std::string& text, engine::AssetBundle* own,
                            const std::string& where);
