/*
 * Builds mono float samples by adding sine waves: a struck tone has decaying partials and a short
 * noise burst, a bowed one has steady partials under a swell and a release. The instrument
 * functions only supply numbers; Render and Bow read them, drop partials too close to Nyquist and
 * keep a running phase for each voice. A note name goes through MidiNote, whose -1 the caller must
 * catch, and NoteFrequency then gives the Hz that both renderers take. All working state is local
 * to a call, so equal arguments give equal samples.
 */
#include "mallet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <utility>

#include "track.h"

namespace sound_synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// ln(1000): an exponential falls by 60 dB over `ringSeconds` when its rate is this over ringSeconds.
constexpr double kLn60dB = 6.907755278982137;

// Small deterministic noise, the same on every machine.
struct Noise {
    // Must not be zero: the shifts and xors in Next would keep it at zero and each sample would be
    // -1.
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

}  // namespace

Instrument Marimba() {
    // Values go in by position, in the order Instrument declares its fields, and each inner triple
    // is ratio, gain, decaySpeed. Render and Bow recognise the fundamental by ratio == 1.0, so it
    // has to be written exactly.
    return {{{1.0, 1.0, 1.0}, {3.99, 0.28, 3.5}, {9.94, 0.07, 8.0}}, 0.0025, 0.05, 2500.0, 0.0009, 0.0, 0.0};
}

Instrument Vibraphone() {
    return {{{1.0, 1.0, 1.0}, {4.0, 0.18, 2.2}, {10.0, 0.04, 5.0}, {2.0, 0.03, 1.5}},
            0.003,
            0.02,
            3000.0,
            0.0006,
            4.6,
            0.12};
}

Instrument FeltMallet() {
    return {{{1.0, 1.0, 1.0}, {3.99, 0.09, 4.0}, {2.0, 0.04, 2.0}}, 0.006, 0.03, 900.0, 0.0011, 0.0, 0.0};
}

Instrument Glockenspiel() {
    return {{{1.0, 1.0, 1.0}, {2.76, 0.22, 2.0}, {5.40, 0.08, 3.0}, {8.93, 0.03, 4.0}},
            0.0015,
            0.015,
            5000.0,
            0.0004,
            0.0,
            0.0};
}

std::vector<float> Render(const Instrument& instrument, const Strike& strike) {
    const double rate = kSampleRate;
    const double velocity = std::clamp(strike.velocity, 0.0, 1.0);
    // A harder hit excites the upper partials more.
    const double brightness = 0.45 + 0.55 * velocity;
    // A fall of 80 dB takes 80/60 of the time for 60 dB: ringSeconds 1.0 gives about 1.33 s.
    // ringSeconds must be above zero, because the decay rates below divide by it.
    double length = strike.ringSeconds * 80.0 / 60.0;
    if (strike.dampAfter >= 0.0) length = std::min(length, strike.dampAfter + strike.dampSeconds);
    const size_t frames = static_cast<size_t>(length * rate) + 1;
    std::vector<float> out(frames, 0.0f);

    struct Voice {
        double frequency, gain, decayRate;
    };
    std::vector<Voice> voices;
    for (const Partial& p : instrument.partials) {
        const double f = strike.frequency * p.ratio;
        if (f >= rate * 0.45) continue;  // keep well below Nyquist: no aliasing
        const double gain = p.ratio == 1.0 ? p.gain : p.gain * brightness;
        // With ringSeconds 1.0, a decaySpeed of 3.5 is down 60 dB after 1 / 3.5, about 0.29 s, so
        // the tone grows purer as it rings.
        voices.push_back({f, gain, kLn60dB / strike.ringSeconds * p.decaySpeed});
    }
    if (instrument.detune > 0.0)
        voices.push_back({strike.frequency * (1.0 + instrument.detune), 0.25, kLn60dB / strike.ringSeconds});

    std::vector<double> phases(voices.size(), 0.0);
    const size_t attackFrames = std::max<size_t>(1, static_cast<size_t>(instrument.attackSeconds * rate));
    // Without damping the start lies past the last frame, so the loop never gets there.
    const size_t dampStart =
        strike.dampAfter >= 0.0 ? static_cast<size_t>(strike.dampAfter * rate) : frames + 1;
    const double dampFrames = std::max(1.0, strike.dampSeconds * rate);
    Noise noise{strike.seed * 2654435761u + 12345u};
    // One-pole coefficient: 2500 Hz at 44100 frames a second gives exp(-0.356), about 0.70. A
    // lower cutoff moves it towards 1 and darkens the noise.
    const double knockPole = std::exp(-kTwoPi * instrument.knockCutoffHz / rate);
    double knockState = 0.0;

    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Pitch sags a little after a strike when asked (a "drooping" tone); all partials follow.
        const double bend = 1.0 - strike.pitchDrop * (1.0 - std::exp(-t / 0.05));
        double v = 0.0;
        for (size_t k = 0; k < voices.size(); ++k) {
            // The phase is summed step by step because bend changes with time; multiplying a
            // moving frequency by t would give the wrong pitch.
            phases[k] += kTwoPi * voices[k].frequency * bend / rate;
            v += voices[k].gain * std::exp(-voices[k].decayRate * t) * std::sin(phases[k]);
        }
        // Swings the level between 1 and 1 - tremoloDepth, beginning at 1: a depth of 0.12 dips to
        // 0.88.
        if (instrument.tremoloHz > 0.0)
            v *= 1.0 - instrument.tremoloDepth * 0.5 * (1.0 - std::cos(kTwoPi * instrument.tremoloHz * t));
        // Mallet noise: low-passed, gone within a few milliseconds.
        if (t < 0.03) {
            knockState = knockPole * knockState + (1.0 - knockPole) * noise.Next();
            v += instrument.knock * brightness * 4.0 * knockState * std::exp(-t / 0.004);
        }
        // The mallet's contact: a raised-cosine rise, so no strike (nor its noise) starts
        // with a step.
        if (i < attackFrames)
            v *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / attackFrames);
        if (i >= dampStart) {
            const double d = std::min(1.0, static_cast<double>(i - dampStart) / dampFrames);
            v *= 0.5 + 0.5 * std::cos(std::numbers::pi * d);
        }
        out[i] = static_cast<float>(v * (0.35 + 0.65 * velocity));
    }
    // The last samples fall smoothly to zero, whatever is left of the tail.
    const size_t fade = std::min<size_t>(frames, static_cast<size_t>(0.01 * rate));
    for (size_t i = 0; i < fade; ++i)
        out[frames - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fade));
    return out;
}

std::vector<float> Bow(const Instrument& instrument, double frequency, double holdSeconds,
                       double swellSeconds, double releaseSeconds) {
    const double rate = kSampleRate;
    const size_t frames = static_cast<size_t>((holdSeconds + releaseSeconds) * rate);
    std::vector<float> out(frames, 0.0f);
    // A bow brings out little but the fundamental; the upper partials are a faint colour.
    std::vector<std::pair<double, double>> voices;
    for (const Partial& p : instrument.partials) {
        const double f = frequency * p.ratio;
        if (f < rate * 0.45) voices.push_back({f, p.ratio == 1.0 ? 1.0 : p.gain * 0.25});
    }
    // The extra 0.0008 gives a beating pair even for a detune of zero. With 0.0006 at 440 Hz the
    // two voices lie about 0.62 Hz apart.
    voices.push_back({frequency * (1.0 + instrument.detune + 0.0008), 0.35});
    std::vector<double> phases(voices.size(), 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (size_t k = 0; k < voices.size(); ++k) {
            phases[k] += kTwoPi * voices[k].first / rate;
            v += voices[k].second * std::sin(phases[k]);
        }
        double envelope = 1.0;
        if (t < swellSeconds) envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * t / swellSeconds);
        // Multiplies instead of assigning, so a release that begins before the swell has ended
        // carries on from the level reached.
        if (t > holdSeconds)
            envelope *=
                0.5 + 0.5 * std::cos(std::numbers::pi * std::min(1.0, (t - holdSeconds) / releaseSeconds));
        out[i] = static_cast<float>(v * envelope);
    }
    return out;
}

double NoteFrequency(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

int MidiNote(const char* name) {
    // Semitones above C, not A, because the octave number changes at C.
    static constexpr int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (!name || name[0] < 'A' || name[0] > 'G') return -1;
    int note = kSteps[name[0] - 'A'];
    const char* p = name + 1;
    if (*p == '#') {
        ++note;
        ++p;
    } else if (*p == 'b') {
        --note;
        ++p;
    }
    // Exactly one octave digit may follow, so "C10" is refused. The digit test comes first, which
    // keeps p[1] from reading past the end of the string.
    if (!std::isdigit(static_cast<unsigned char>(*p)) || p[1] != '\0') return -1;
    // "Bb3" is 11 - 1 + 12 * 4 = 58.
    return note + 12 * (*p - '0' + 1);
}

}  // namespace sound_synth
