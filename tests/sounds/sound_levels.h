#pragma once

#include <string>
#include <vector>

// Levels of interleaved float samples, in dBFS (full scale = 0 dB; silence is very low, not -inf).
double PeakDb(const std::vector<float>& samples);
double RmsDb(const std::vector<float>& samples, int channels, size_t firstFrame = 0,
             size_t frames = SIZE_MAX);
// RMS of the loudest 100 ms: how loud a sound is while it sounds, whatever its length.
double LoudestDb(const std::vector<float>& samples, int channels, int sampleRate);
double Db(double amplitude);

// Why a loop does not join its end to its start ("" when it does): a step or a kink at the join larger
// than 99.9 % of the sample-to-sample steps (or slope changes) inside the loop, or a quiet spot at the
// join (a gap of silence, a fade) quieter than 99 % of the loop.
std::string SeamFault(const std::vector<float>& samples, int channels, int sampleRate);

// Loudness after the ITU-R BS.1770 K-weighting (a high shelf of +4 dB over about 1.7 kHz, then a high
// pass at 38 Hz), in LUFS-like units: -0.691 + 10 log10 of the channels' summed mean square, over
// blocks of 400 ms every 100 ms (a shorter sound is one block of its own length).
struct Loudness {
    double loudestBlock;  // the loudest 400 ms: how loud a short sound is while it sounds
    double integrated;    // over the blocks above -70 and within 10 LU of their mean: a piece's level
};
Loudness MeasureLoudness(const std::vector<float>& samples, int channels, int sampleRate);
