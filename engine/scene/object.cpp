#include "engine/scene/object.h"

#include <unordered_map>

namespace engine {
namespace {

struct Registry {
    std::unordered_map<uint32_t, Object*> live;
    uint32_t next = 0;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

Object::Object() {
    Registry& r = GetRegistry();
    // 0 means "no object"; after a wrap-around, ids still held by live objects are skipped.
    do {
        ++r.next;
    } while (r.next == 0 || r.live.count(r.next) != 0);
    id_ = r.next;
    r.live.emplace(id_, this);
}

Object::~Object() {
    GetRegistry().live.erase(id_);
}

Object* Object::FindById(uint32_t id) {
    const auto& live = GetRegistry().live;
    auto it = live.find(id);
    return it == live.end() ? nullptr : it->second;
}

size_t Object::LiveCount() {
    return GetRegistry().live.size();
}

}  // namespace engine
