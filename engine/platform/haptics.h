#pragma once

namespace engine {

enum class HapticFeedback { LightImpact, MediumImpact, HeavyImpact };

// Short rumbles on the first SDL haptic device that can rumble (a phone's vibrator, a game pad).
// Without one, Play does nothing; every request is still counted, so a headless run can tell that
// feedback was asked for.
class Haptics {
  public:
    // Looks for a rumble device; true when one was opened. Safe to call again.
    static bool Init();
    static void Shutdown();
    static bool Available();
    static void Play(HapticFeedback kind);
    // Requests since start (or the last ResetCount), played or not.
    static int RequestCount();
    static void ResetCount();
};

}  // namespace engine
