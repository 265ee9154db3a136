/*
 * Plays short rumbles through one SDL haptic device held in process-wide state. Init must find a
 * device before Play has an effect, and Shutdown releases it; the request count is independent of
 * both.
 */
#include "engine/platform/haptics.h"

#include <SDL2/SDL.h>

#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

struct State {
    SDL_Haptic* device = nullptr;
    bool subsystem = false;
    int requests = 0;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

bool Haptics::Init() {
    State& s = S();
    if (s.device) return true;
    // Remembered apart from the device: if an earlier Init found nothing, a later one only scans
    // again, and the subsystem's start stays matched by the single quit in Shutdown.
    if (!s.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
        s.subsystem = true;
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // SDL requires rumble to be initialised before it can be played. A device that fails
        // either check is closed and the next one is tried.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            s.device = h;
            Log::Info(
                std::string("haptics on ") + (SDL_HapticName(i) ? SDL_HapticName(i) : "a rumble device"),
                "Haptics");
            return true;
        }
        SDL_HapticClose(h);
    }
    return false;
}

void Haptics::Shutdown() {
    State& s = S();
    // The device is closed before its subsystem is shut down. Both fields are reset so that Init
    // can start over, while the request count is kept.
    if (s.device) SDL_HapticClose(s.device);
    s.device = nullptr;
    if (s.subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    s.subsystem = false;
}

bool Haptics::Available() {
    return S().device != nullptr;
}

void Haptics::Play(HapticFeedback kind) {
    State& s = S();
    ++s.requests;
    if (!s.device) return;
    // The light rumble doubles as the default for a value that the switch does not list.
    float strength = 0.3f;
    Uint32 ms = 20;
    switch (kind) {
        case HapticFeedback::LightImpact:
            break;
        case HapticFeedback::MediumImpact:
            strength = 0.6f;
            ms = 30;
            break;
        case HapticFeedback::HeavyImpact:
            strength = 1.0f;
            ms = 45;
            break;
    }
    SDL_HapticRumblePlay(s.device, strength, ms);
}

int Haptics::RequestCount() {
    return S().requests;
}

void Haptics::ResetCount() {
    S().requests = 0;
}

}  // namespace engine
