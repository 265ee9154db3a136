/*
 * Forwards both level flow lookups to the function pointers stored by Provide, returning null
 * while a pointer is not set.
 */
#include "flow/level_flow.h"

namespace cubefill {

namespace {

LevelFlow::Access levelFlowAccess;

}  // namespace

LevelFlow* LevelFlow::Instance() {
    return levelFlowAccess.instance ? levelFlowAccess.instance() : nullptr;
}

LevelFlow* LevelFlow::Find() {
    return levelFlowAccess.find ? levelFlowAccess.find() : nullptr;
}

void LevelFlow::Provide(Access access) {
    levelFlowAccess = access;
}

}  // namespace cubefill
