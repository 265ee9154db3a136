#pragma once

#include <string>
#include <vector>

#include "mallet.h"
#include "sound_file.h"
#include "track.h"

namespace sound_synth {

// How one file of content/sounds is made: what plays, how it is stored and how loud it is set.
struct SoundRecipe {
    std::string file;  // name in content/sounds (the game's asset key is "Assets_puzzle/Wav/" + file)
    std::string what;  // one line for people
    Encoding encoding;
    double mp3Quality;  // for Encoding::Mp3
    bool music;         // a loop, set by its overall RMS; otherwise an effect, set by its loudest 100 ms
    double targetDb;    // that level, dBFS
    double maxSeconds;  // the sound must be shorter than this (music: at least this long instead)
    Track (*make)();
};

// Every sound of the game, in the order they are written.
const std::vector<SoundRecipe>& AllSounds();

// Building blocks the recipes share.
// Strikes `note` ("G5") at `seconds` into the track.
void Play(Track& track, const Instrument& instrument, const char* note, double seconds, double velocity,
          double ringSeconds, float gain, float pan = 0.0f, uint32_t seed = 1);
// Fades the last `seconds` of a one-shot sound to silence.
void FadeOut(Track& track, double seconds);

Track MakeClick();
Track MakeBlockLanded();
Track MakeWrongDrop();
Track MakeWaveCleared();
Track MakeLevelComplete();
Track MakeMusicLoop();

}  // namespace sound_synth
