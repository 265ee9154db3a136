#pragma once

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace cubefill {

// The pool nodes the resource framework parks and places nodes under.
struct FrameworkNodes {
    engine::Node* objectPool = nullptr;
    engine::Node* sceneTrs = nullptr;
    engine::Node* recyclePoolTrs = nullptr;
};

// The framework's start-up in its fixed order: the pool nodes "ObjectPool" with "SceneTrs" and the
// inactive "RecyclePoolTrs", the bundle catalogue, the object pools, then the resource cache with its
// loader routine running on `root`. Returns false (the catalogue failed to load, already logged) when
// assets will not be found; the nodes exist either way.
bool InitResourceFramework(engine::Component* root, FrameworkNodes* nodes = nullptr);

}  // namespace cubefill
