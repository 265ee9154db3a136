/*
 * Reaches the running host through two function pointers stored by Provide; until they are given,
 * both lookups return null.
 */
#include "flow/game_host.h"

#include "save/player_data.h"

namespace cubefill {

namespace {

GameHost::Access hostAccess;

}  // namespace

GameHost* GameHost::Instance() {
    return hostAccess.instance ? hostAccess.instance() : nullptr;
}

GameHost* GameHost::Find() {
    return hostAccess.find ? hostAccess.find() : nullptr;
}

void GameHost::Haptic(engine::HapticFeedback kind) {
    // Find, not Instance: a missing host is acceptable here.
    GameHost* host = Find();
    if (host && host->GetPlayerData().IsVibration) engine::Haptics::Play(kind);
}

void GameHost::Provide(Access access) {
    hostAccess = access;
}

}  // namespace cubefill
