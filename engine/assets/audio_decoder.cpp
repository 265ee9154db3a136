// Sound files into clips, the same on every platform; the platform's decoder (audio_decoder_*.cpp)
// reads the samples.
#include <algorithm>
#include <vector>

#include "engine/assets/asset_decoder.h"
#include "engine/assets/audio_stream.h"

namespace engine {
namespace {

size_t gStreamedAudioBytes = kStreamedAudioBytes;

}  // namespace

size_t StreamedAudioBytes() {
    return gStreamedAudioBytes;
}

void SetStreamedAudioBytes(size_t bytes) {
    gStreamedAudioBytes = bytes;
}

std::unique_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string* error) {
    std::unique_ptr<AudioStream> stream = OpenAudioStream(bytes, error);
    if (!stream) return nullptr;
    const size_t channels = static_cast<size_t>(stream->Channels());
    // Decoded whole once, in chunks: a file that fails part way is refused now rather than when it plays,
    // and the length is known exactly (a header's frame count is only a hint, and a hostile one may lie).
    // Samples are kept until the clip proves longer than a streamed one.
    const size_t keptSamples = StreamedAudioBytes() / sizeof(int16_t);
    constexpr int64_t kChunkFrames = 8192;
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames) * channels);
    std::vector<int16_t> samples;
    size_t total = 0;
    bool streamed = false;
    while (true) {
        const int64_t got = stream->Read(chunk.data(), kChunkFrames);
        if (got <= 0) break;
        const size_t count = static_cast<size_t>(got) * channels;
        if (total + count > kMaxAudioSamples) {
            *error = "decoded audio exceeds " + std::to_string(kMaxAudioSamples) + " samples";
            return nullptr;
        }
        total += count;
        if (streamed) continue;
        if (total > keptSamples) {
            streamed = true;
            std::vector<int16_t>().swap(samples);
            continue;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(count));
    }
    if (total == 0) {
        *error = "bad audio: no sound data";
        return nullptr;
    }
    if (streamed)
        return std::make_unique<AudioClip>(std::move(name), stream->Channels(), stream->SampleRate(),
                                           static_cast<int64_t>(total / channels),
                                           std::make_shared<const std::string>(bytes));
    return std::make_unique<AudioClip>(std::move(name), stream->Channels(), stream->SampleRate(),
                                       std::move(samples));
}

}  // namespace engine
