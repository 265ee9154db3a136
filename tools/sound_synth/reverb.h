#pragma once

#include "track.h"

namespace sound_synth {

struct RoomSettings {
    double size = 0.7;     // 0..1: longer tail
    double damping = 0.5;  // 0..1: darker tail
    double wet = 0.2;      // level of the room against the dry sound
    double width = 1.0;    // 0 = the same tail in both ears, 1 = fully decorrelated
};

// A small room (parallel feedback combs into series all-passes, two decorrelated sides), added to the
// track in place. On a circular track the room runs over the loop twice and keeps the second pass, so
// the tail of the loop's end is already sounding at its start, as when the loop plays on.
void AddRoom(Track& track, const RoomSettings& settings);

// A gentle one-pole low-pass in place (circular tracks: settled over one extra pass).
void LowPass(Track& track, double cutoffHz);

}  // namespace sound_synth
