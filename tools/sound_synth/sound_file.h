#pragma once

#include <string>
#include <vector>

#include "track.h"

namespace sound_synth {

enum class Encoding { Wav16, Mp3 };

// Writes the track as 16-bit PCM WAV or as MP3 (LAME through libsndfile, variable bit rate of the given
// quality, 0 = best, 1 = smallest). False with a message on failure.
bool WriteSound(const std::string& path, const Track& track, Encoding encoding, double mp3Quality,
                std::string* error);

// Writes a circular track as an MP3 that decodes (gapless, as libsndfile decodes) to exactly the loop,
// with no edge at the seam: the encoder is given the loop's end before its start and its start after
// its end, so it codes the seam as the middle of the music, and the file's gapless trim (the encoder
// delay and padding of its LAME tag) is widened to drop that extra sound again.
bool WriteLoopMp3(const std::string& path, const Track& loop, double mp3Quality, std::string* error);

struct Decoded {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;
};

// Reads a sound file back the way the game does (libsndfile, float samples).
bool ReadSound(const std::string& path, Decoded* out, std::string* error);

}  // namespace sound_synth
