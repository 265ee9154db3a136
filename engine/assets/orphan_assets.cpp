#include "engine/assets/orphan_assets.h"

#include <vector>

namespace engine {
namespace {

// Never destroyed: pointers to orphans must stay valid during static teardown.
std::vector<std::unique_ptr<Asset>>& Orphans() {
    static auto* orphans = new std::vector<std::unique_ptr<Asset>>();
    return *orphans;
}

}  // namespace

void KeepOrphan(std::unique_ptr<Asset> asset) {
    if (asset) Orphans().push_back(std::move(asset));
}

size_t OrphanCount() {
    return Orphans().size();
}

}  // namespace engine
