#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}  // namespace engine

// One sound of the built game data, decoded the way the game decodes it, and copied out so the tests
// need no live resource cache.
struct ShippedSound {
    std::string key;
    bool loaded = false;
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;  // interleaved

    double Seconds() const {
        return sampleRate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / sampleRate
                                              : 0.0;
    }
};

// The six sounds of the game, loaded once per run through the resource cache from the built data
// folder; `errors` collects what the engine log reported while loading.
struct ShippedSounds {
    std::vector<ShippedSound> sounds;
    std::vector<std::string> errors;
    const ShippedSound& Get(const std::string& key) const;
};
const ShippedSounds& LoadShippedSounds();

// Where the loudest `window` frames of a clip's first channel begin, looking only at its first `frames`.
size_t LoudestStart(const engine::AudioClip& clip, size_t frames, size_t window);

constexpr const char* kClick = "Assets_puzzle/Wav/anniu.wav";
constexpr const char* kBlockLanded = "Assets_puzzle/Wav/zhengque.wav";
constexpr const char* kWrongDrop = "Assets_puzzle/Wav/cuowu.MP3";
constexpr const char* kWaveCleared = "Assets_puzzle/Wav/success.mp3";
constexpr const char* kLevelComplete = "Assets_puzzle/Wav/win.MP3";
constexpr const char* kMusic = "Assets_puzzle/Wav/bgmusic.mp3";
