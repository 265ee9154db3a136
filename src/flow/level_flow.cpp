/*
 * Reaches the level flow through one stored function; before Provide has set it, Instance returns
 * null.
 */
#include "flow/level_flow.h"

namespace cubefill {

namespace {

LevelFlow* (*levelFlowInstance)() = nullptr;

}  // namespace

LevelFlow* LevelFlow::Instance() {
    return levelFlowInstance ? levelFlowInstance() : nullptr;
}

void LevelFlow::Provide(LevelFlow* (*instance)()) {
    levelFlowInstance = instance;
}

}  // namespace cubefill
