#include "engine/scene/object.h"

#include <unordered_map>

namespace engine {
namespace {

// The live objects by id. Process-wide rather than per world: assets and bundles are objects too, and belong
// to no world. Made with the first object and freed with the last, so nothing stays behind at exit and no
// static teardown order matters. The counter is kept apart and never goes back, so an id freed with its
// object is not handed out again before the counter wraps, and a Ref to a dead object never finds a new one.
using LiveObjects = std::unordered_map<uint32_t, Object*>;
LiveObjects* g_live = nullptr;
uint32_t g_nextId = 0;

}  // namespace

Object::Object() {
    if (!g_live) g_live = new LiveObjects();
    // 0 means "no object"; after a wrap-around, ids still held by live objects are skipped.
    do {
        ++g_nextId;
    } while (g_nextId == 0 || g_live->count(g_nextId) != 0);
    id_ = g_nextId;
    g_live->emplace(id_, this);
}

Object::~Object() {
    g_live->erase(id_);
    if (g_live->empty()) {
        delete g_live;
        g_live = nullptr;
    }
}

Object* Object::FindById(uint32_t id) {
    if (!g_live) return nullptr;
    auto it = g_live->find(id);
    return it == g_live->end() ? nullptr : it->second;
}

size_t Object::LiveCount() {
    return g_live ? g_live->size() : 0;
}

}  // namespace engine
