#pragma once

#include <cstdint>
#include <vector>

namespace sound_synth {

// One partial of a struck bar: its frequency as a multiple of the note's, its level against the
// fundamental, and how many times faster than the fundamental it dies away.
struct Partial {
    double ratio;
    double gain;
    double decaySpeed;
};

// A family of struck-bar sounds. Every sound of the game is one of these, so the set shares a timbre.
struct Instrument {
    std::vector<Partial> partials;
    double attackSeconds;  // the mallet's contact time: longer is softer
    double knock;          // level of the short noise of the mallet hitting the bar
    double knockCutoffHz;  // brightness of that noise
    double detune;         // a second, slightly sharp fundamental that makes the tone beat gently
    double tremoloHz;      // vibraphone-like amplitude wobble (0 = none)
    double tremoloDepth;
};

// Tuned bars (1 : 4 : 10), warm and woody.
Instrument Marimba();
// Long-ringing metal bars with a slow tremolo.
Instrument Vibraphone();
// A marimba struck with felt: dark and round, for low notes and the gentle "no".
Instrument FeltMallet();
// Small free steel bars: bright, slightly bell-like sparkle above the others.
Instrument Glockenspiel();

struct Strike {
    double frequency;           // Hz
    double velocity = 0.8;      // 0..1: louder and brighter
    double ringSeconds = 1.0;   // time for the fundamental to fall by 60 dB
    double dampAfter = -1.0;    // seconds after which the bar is damped by hand (< 0: rings out)
    double dampSeconds = 0.12;  // how long the damping takes
    double pitchDrop = 0.0;     // fraction the pitch sags over the first 100 ms (0 = steady)
    uint32_t seed = 1;          // for the mallet noise
};

// A bar bowed instead of struck (as vibraphone players do): the same partials without the mallet,
// swelling in over `swellSeconds`, held, and fading over `releaseSeconds` after `holdSeconds`.
std::vector<float> Bow(const Instrument& instrument, double frequency, double holdSeconds,
                       double swellSeconds, double releaseSeconds);

// The sound of one strike, mono, until it has died away (or been damped) below -80 dB.
std::vector<float> Render(const Instrument& instrument, const Strike& strike);

double NoteFrequency(int midiNote);
// "C4", "F#5", "Bb3" -> MIDI note number (C4 = 60); -1 when the name is not a note.
int MidiNote(const char* name);

}  // namespace sound_synth
