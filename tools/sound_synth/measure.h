#pragma once

#include <vector>

namespace sound_synth {

// Levels in dBFS (0 = full scale); silence gives a very low number, never -inf.
struct Levels {
    double peakDb;     // highest absolute sample
    double rmsDb;      // over the whole sound, all channels
    double loudestDb;  // RMS of the loudest 100 ms: how loud the sound is while it sounds
    double seconds;
};

Levels Measure(const std::vector<float>& interleaved, int channels, int sampleRate);

double ToDb(double amplitude);
double FromDb(double db);

}  // namespace sound_synth
