/*
 * Makes panel nodes from the object pools; an empty path skips the pools and ends like a failed
 * load, with an error line and null.
 */
#include "ui/ui_res_manager.h"

#include "resources/object_manager.h"

namespace cubefill {

engine::Node* UIResManager::LoadAsset(const std::string& path, bool /*isCatch*/) {
    engine::Node* node =
        path.empty() ? nullptr : ObjectManager::Instance()->InstantiateObject(path, false, true);
    if (!node) engine::Log::Error("UIResManager/LoadAsset()/克隆资源不成功，请检查。 path=" + path);
    return node;
}

}  // namespace cubefill
