// The short sounds. All in C major, all struck bars: the marimba carries them, felt for the soft "no",
// vibraphone and glockenspiel for the rewards.
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "recipes.h"
#include "reverb.h"

namespace sound_synth {

void Play(Track& track, const Instrument& instrument, const char* note, double seconds, double velocity,
          double ringSeconds, float gain, float pan, uint32_t seed) {
    const int midi = MidiNote(note);
    if (midi < 0) throw std::invalid_argument(std::string("not a note: ") + note);
    Strike strike;
    strike.frequency = NoteFrequency(midi);
    strike.velocity = velocity;
    strike.ringSeconds = ringSeconds;
    strike.seed = seed;
    track.Mix(Render(instrument, strike), static_cast<long>(SecondsToFrames(seconds)), gain, pan);
}

void FadeOut(Track& track, double seconds) {
    const size_t frames = track.Frames();
    const size_t fade = std::min(frames, SecondsToFrames(seconds));
    for (size_t i = 0; i < fade; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(fade);  // 0 at the very end
        const float g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * x));
        for (int c = 0; c < track.channels; ++c) track.At(frames - 1 - i, c) *= g;
    }
}

// A button: one short, dry marimba "tok" with a little body an octave below.
Track MakeClick() {
    Track t(1, SecondsToFrames(0.16));
    Play(t, Marimba(), "C6", 0.0, 0.7, 0.2, 1.0f);
    Play(t, Marimba(), "C5", 0.0, 0.5, 0.15, 0.3f, 0.0f, 2);
    FadeOut(t, 0.06);
    return t;
}

// A block settles: a soft felt thump under a rising fourth, G5 then C6.
Track MakeBlockLanded() {
    Track t(1, SecondsToFrames(0.5));
    Play(t, FeltMallet(), "C4", 0.0, 0.6, 0.12, 0.4f);
    Play(t, Marimba(), "G5", 0.0, 0.8, 0.7, 1.0f, 0.0f, 2);
    Play(t, Marimba(), "C6", 0.045, 0.55, 0.6, 0.6f, 0.0f, 3);
    AddRoom(t, {0.4, 0.6, 0.1, 1.0});
    FadeOut(t, 0.15);
    return t;
}

// Not here: a gentle falling third on felt, E then C, with a slight droop and no edge.
Track MakeWrongDrop() {
    Track t(1, SecondsToFrames(0.55));
    const Instrument felt = FeltMallet();
    auto strike = [&](const char* note, double at, double velocity, double gain, double drop, uint32_t seed) {
        Strike s;
        s.frequency = NoteFrequency(MidiNote(note));
        s.velocity = velocity;
        s.ringSeconds = 0.45;
        s.pitchDrop = drop;
        s.seed = seed;
        t.Mix(Render(felt, s), static_cast<long>(SecondsToFrames(at)), static_cast<float>(gain));
    };
    strike("E4", 0.0, 0.6, 1.0, 0.012, 1);
    strike("E5", 0.0, 0.45, 0.35, 0.012, 2);
    strike("C4", 0.12, 0.55, 1.0, 0.02, 3);
    strike("C5", 0.12, 0.45, 0.35, 0.02, 4);
    LowPass(t, 2400.0);
    AddRoom(t, {0.4, 0.7, 0.08, 1.0});
    FadeOut(t, 0.18);
    return t;
}

// A wave done: a quick marimba arpeggio up the C major chord, crowned by vibraphone and a glint.
Track MakeWaveCleared() {
    Track t(1, SecondsToFrames(0.95));
    const char* run[] = {"C5", "E5", "G5", "C6"};
    for (int i = 0; i < 4; ++i)
        Play(t, Marimba(), run[i], 0.07 * i, 0.6 + 0.08 * i, 0.6, 0.8f, 0.0f, static_cast<uint32_t>(i + 1));
    Play(t, Vibraphone(), "E6", 0.21, 0.6, 1.0, 0.35f);
    Play(t, Vibraphone(), "C6", 0.21, 0.6, 1.0, 0.35f);
    Play(t, Glockenspiel(), "G6", 0.24, 0.5, 0.6, 0.14f);
    AddRoom(t, {0.55, 0.5, 0.18, 1.0});
    FadeOut(t, 0.3);
    return t;
}

// The picture is complete: a pick-up run into a rolled C major chord on vibraphone over a felt bass,
// a glockenspiel sparkle on top, left to ring out.
Track MakeLevelComplete() {
    Track t(1, SecondsToFrames(2.8));
    const char* run[] = {"G4", "C5", "E5", "G5"};
    for (int i = 0; i < 4; ++i)
        Play(t, Marimba(), run[i], 0.09 * i, 0.55 + 0.07 * i, 0.7, 0.7f, 0.0f, static_cast<uint32_t>(i + 1));
    constexpr double kChord = 0.45;
    // The bass mostly an octave up, where a phone's speaker can still play it.
    Play(t, FeltMallet(), "C3", kChord, 0.6, 1.6, 0.2f, 0.0f, 5);
    Play(t, FeltMallet(), "C4", kChord, 0.6, 1.4, 0.3f, 0.0f, 14);
    const char* chord[] = {"C5", "E5", "G5", "C6"};
    for (int i = 0; i < 4; ++i)
        Play(t, Vibraphone(), chord[i], kChord + 0.02 * i, 0.6, 2.2, 0.32f, 0.0f,
             static_cast<uint32_t>(6 + i));
    Play(t, Marimba(), "C6", kChord, 0.8, 0.9, 0.7f, 0.0f, 10);
    const char* sparkle[] = {"E6", "G6", "C7"};
    for (int i = 0; i < 3; ++i)
        Play(t, Glockenspiel(), sparkle[i], kChord + 0.05 * (i + 1), 0.5, 1.4, 0.12f, 0.0f,
             static_cast<uint32_t>(11 + i));
    AddRoom(t, {0.75, 0.5, 0.26, 1.0});
    FadeOut(t, 0.8);
    return t;
}

}  // namespace sound_synth
