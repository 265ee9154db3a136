/*
 * Keeps the two functions given to Provide and calls through them; until then both lookups return
 * null.
 */
#include "flow/game_host.h"

#include "save/player_data.h"

namespace cubefill {

namespace {

GameHost* (*hostInstance)() = nullptr;
GameHost* (*liveHost)() = nullptr;

}  // namespace

GameHost* GameHost::Instance() {
    return hostInstance ? hostInstance() : nullptr;
}

GameHost* GameHost::Live() {
    return liveHost ? liveHost() : nullptr;
}

// Goes through Live, so asking for feedback does not create a host.
void GameHost::Haptic(engine::HapticFeedback kind) {
    GameHost* host = Live();
    if (host && host->GetPlayerData().IsVibration) engine::Haptics::Play(kind);
}

void GameHost::Provide(Access access) {
    hostInstance = access.instance;
    liveHost = access.live;
}

}  // namespace cubefill
