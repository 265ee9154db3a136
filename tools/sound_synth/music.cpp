// The background loop: 24 bars of 4/4 at 80 beats a minute (72 s), C major, three 8-bar sections.
// Felt bass, a marimba arpeggio and a vibraphone tune, in a small room. Rendered on a circular track,
// so what rings over the last bar line is heard at the first: the file loops with no seam.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recipes.h"
#include "reverb.h"

namespace sound_synth {
namespace {

constexpr int kBeatsPerBar = 4;
constexpr size_t kFramesPerBeat = kSampleRate * 60 / 80;  // 80 BPM: exactly 33075 frames

struct Bar {
    const char* bass;    // root, then the note on beat 3
    const char* chord;   // four chord tones for the arpeggio, low to high
    const char* melody;  // "NOTE:beats ..." with "r" for a rest; four beats in all
};

// Section A states the tune, B lifts it, C turns to the minor chords and leads home to C.
const Bar kBars[] = {
    // A
    {"C3 G2", "C4 E4 G4 C5", "E5:2 G5:1 E5:1"},
    {"A2 E3", "A3 C4 E4 A4", "D5:1 C5:1 E5:2"},
    {"F2 C3", "A3 C4 F4 A4", "C5:1 F5:1 A5:2"},
    {"G2 D3", "B3 D4 G4 B4", "G5:3 r:1"},
    {"C3 G2", "C4 E4 G4 C5", "E5:2 G5:1 C6:1"},
    {"A2 E3", "A3 C4 E4 A4", "B5:1 A5:1 E5:2"},
    {"D3 A2", "A3 D4 F4 A4", "F5:1 E5:1 D5:1 A5:1"},
    {"G2 D3", "B3 D4 G4 B4", "G5:2 D5:2"},
    // B
    {"F2 C3", "A3 C4 F4 A4", "A5:1.5 G5:0.5 F5:1 C5:1"},
    {"G2 D3", "B3 D4 G4 B4", "D5:1 G5:1 B5:2"},
    {"E2 B2", "B3 E4 G4 B4", "B5:1 G5:1 E5:2"},
    {"A2 E3", "A3 C4 E4 A4", "C6:2 A5:1 E5:1"},
    {"D3 A2", "A3 D4 F4 A4", "F5:1.5 E5:0.5 D5:1 F5:1"},
    {"G2 D3", "B3 D4 G4 B4", "G5:1 A5:1 B5:1 D6:1"},
    {"C3 G2", "C4 E4 G4 C5", "C6:4"},
    {"C3 E3", "C4 E4 G4 C5", "r:2 G5:1 E5:1"},
    // C
    {"A2 E3", "A3 C4 E4 A4", "E5:2 A5:2"},
    {"E2 B2", "B3 E4 G4 B4", "E5:1 G5:1 B5:2"},
    {"F2 C3", "A3 C4 F4 A4", "A5:1 C6:1 A5:1 F5:1"},
    {"C3 G2", "C4 E4 G4 C5", "G5:2 E5:2"},
    {"D3 A2", "A3 D4 F4 A4", "D5:1 F5:1 A5:2"},
    {"E2 B2", "B3 E4 G4 B4", "B5:1 G5:1 E5:2"},
    {"F2 C3", "A3 C4 F4 A4", "F5:1 A5:1 C6:1 A5:1"},
    {"G2 D3", "B3 D4 G4 B4", "G5:2 D5:1 r:1"},
};
constexpr int kBarCount = sizeof kBars / sizeof kBars[0];

// Which chord tone each eighth note plays, per section: A rolls up and back, B climbs to the octave,
// C rocks between the outer notes.
constexpr int kArpeggios[3][8] = {
    {0, 1, 2, 3, 2, 1, 2, 1}, {0, 2, 1, 3, 2, 3, 1, 2}, {0, 3, 1, 3, 0, 2, 1, 3}};
constexpr double kArpeggioAccents[8] = {0.62, 0.42, 0.5, 0.44, 0.56, 0.42, 0.5, 0.45};

// The balance of the parts.
constexpr float kBassGain = 0.3f;
constexpr float kArpeggioGain = 0.42f;
constexpr float kMelodyGain = 0.34f;
constexpr float kPadGain = 0.12f;

std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Small, repeatable unevenness in time and touch, as from a player's hands.
struct Hands {
    uint32_t state = 0x9e3779b9u;
    double Next() {  // -1..1
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

struct Mixer {
    Track& track;
    Hands hands;
    uint32_t seed = 1;

    void Strike(const Instrument& instrument, const std::string& note, double beat, double velocity,
                double ringSeconds, float gain, float pan, double dampAfterBeats = -1.0) {
        const int midi = MidiNote(note.c_str());
        if (midi < 0) throw std::invalid_argument("not a note: " + note);
        sound_synth::Strike s;
        s.frequency = NoteFrequency(midi);
        s.velocity = velocity * (1.0 + 0.06 * hands.Next());
        s.ringSeconds = ringSeconds;
        if (dampAfterBeats > 0) s.dampAfter = dampAfterBeats * kFramesPerBeat / kSampleRate;
        s.dampSeconds = 0.25;
        s.seed = ++seed;
        const double jitter = 0.004 * hands.Next() * kSampleRate;
        const long at = static_cast<long>(beat * kFramesPerBeat + jitter);
        track.Mix(Render(instrument, s), at, gain, pan);
    }
    // A bowed note from `beat` for `beats`, swelling in and overlapping the next chord a little.
    void Bowed(const Instrument& instrument, const std::string& note, double beat, double beats, float gain,
               float pan) {
        const int midi = MidiNote(note.c_str());
        if (midi < 0) throw std::invalid_argument("not a note: " + note);
        const double beatSeconds = static_cast<double>(kFramesPerBeat) / kSampleRate;
        const long at = static_cast<long>(beat * kFramesPerBeat);
        track.Mix(Bow(instrument, NoteFrequency(midi), beats * beatSeconds, 0.8, 0.9), at, gain, pan);
    }
};

// The first time the music starts it starts from silence: a loop whose first sample is far from zero
// starts with a click. Just before the first downbeat, where the last bar has died down, there is a
// frame where both channels pass close to zero; the loop is turned to begin there (it stays the same
// loop, a few milliseconds early).
void StartAtAQuietMoment(Track& track) {
    const size_t frames = track.Frames();
    const size_t earliest = SecondsToFrames(0.03), latest = SecondsToFrames(0.006);  // before the strikes
    size_t best = 0;
    float bestLevel = 2.0f;
    for (size_t back = latest; back <= earliest; ++back) {
        const size_t at = frames - back;
        const float level = std::max(std::abs(track.At(at, 0)), std::abs(track.At(at, 1)));
        if (level < bestLevel) {
            bestLevel = level;
            best = at;
        }
    }
    std::rotate(track.samples.begin(), track.samples.begin() + static_cast<std::ptrdiff_t>(best * 2),
                track.samples.end());
}

}  // namespace

Track MakeMusicLoop() {
    Track track(2, kFramesPerBeat * kBeatsPerBar * kBarCount, /*circular=*/true);
    Mixer mix{track, {}};
    const Instrument marimba = Marimba(), felt = FeltMallet(), vibes = Vibraphone();
    for (int b = 0; b < kBarCount; ++b) {
        const Bar& bar = kBars[b];
        const double start = static_cast<double>(b * kBeatsPerBar);
        const int section = b / 8;

        const std::vector<std::string> bass = Words(bar.bass);
        mix.Strike(felt, bass[0], start, 0.7, 2.4, kBassGain, 0.0f);
        mix.Strike(felt, bass[1], start + 2, 0.5, 2.0, kBassGain * 0.75f, 0.0f);

        // A quiet bowed chord under it all, so the room never empties between strikes.
        const std::vector<std::string> chord = Words(bar.chord);
        for (size_t k = 0; k < chord.size(); ++k)
            mix.Bowed(vibes, chord[k], start, kBeatsPerBar, kPadGain, k % 2 ? 0.35f : -0.35f);

        for (int e = 0; e < 8; ++e) {
            const float pan = (e % 2 == 0) ? -0.3f : 0.1f;
            mix.Strike(marimba, chord[static_cast<size_t>(kArpeggios[section][e])], start + 0.5 * e,
                       kArpeggioAccents[e], 1.1, kArpeggioGain, pan);
        }

        double beat = start;
        for (const std::string& word : Words(bar.melody)) {
            const size_t colon = word.find(':');
            const std::string note = word.substr(0, colon);
            const double beats = std::stod(word.substr(colon + 1));
            // The player lets each tone ring a little past its length, then damps it: no blur of old notes.
            if (note != "r") mix.Strike(vibes, note, beat, 0.62, 3.2, kMelodyGain, 0.2f, beats + 0.6);
            beat += beats;
        }
        if (beat != start + kBeatsPerBar)
            throw std::logic_error("bar " + std::to_string(b + 1) + " is not 4 beats");
    }
    AddRoom(track, {0.78, 0.55, 0.3, 0.9});
    LowPass(track, 9000.0);
    StartAtAQuietMoment(track);
    return track;
}

}  // namespace sound_synth
