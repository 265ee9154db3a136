/*
 * Implements the loaded assets: sprites, sound clips and materials, plus the display names of
 * asset types. Sprites and clips check their data while being built and take it only if its shape
 * is consistent; otherwise the members keep their defaults and no error is raised. A clip holds
 * either PCM samples or shared encoded bytes, and the reading methods branch on which one is
 * there. Materials are changed through setters that raise a version number, so a holder can notice
 * a change by comparing versions.
 */
#include "engine/assets/asset.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "engine/assets/audio_stream.h"
#include "engine/core/json_fields.h"

namespace engine {

const char* AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Text:
            return "TextAsset";
        case AssetType::Material:
            return "Material";
        case AssetType::Template:
            return "NodeTemplate";
        case AssetType::Sprite:
            return "Sprite";
        case AssetType::AudioClip:
            return "AudioClip";
        case AssetType::Font:
            return "Font";
        case AssetType::AnimationClip:
            return "AnimationClip";
        case AssetType::Timeline:
            return "TimelineAsset";
    }
    // Reached only for a value that no case above names.
    return "Asset";
}

// --- Sprite ---

namespace {
// Main thread only, as every asset is.
size_t livePixelBytes = 0;
}  // namespace

size_t Sprite::LivePixelBytes() {
    return livePixelBytes;
}

// Gives back what the constructor added; a sprite whose pixels were refused holds none and
// subtracts 0.
Sprite::~Sprite() {
    livePixelBytes -= pixels_.size();
}

Sprite::Sprite(std::string name, int width, int height, std::vector<uint8_t> pixels)
    : Asset(std::move(name)) {
    // Four bytes per pixel, so a 2 x 3 sprite needs exactly 24. The casts come before the
    // multiplication so that it is done in size_t, not int.
    if (width > 0 && height > 0 &&
        pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        width_ = width;
        height_ = height;
        pixels_ = std::move(pixels);
        // Counted after the move, from the member, because the parameter no longer holds the
        // pixels.
        livePixelBytes += pixels_.size();
    }
}

// Outside the image the result is transparent black. Rows are stored one after another: in a
// sprite 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
glm::u8vec4 Sprite::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::u8vec4(0);
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]};
}

// --- AudioClip ---

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> pcm)
    : Asset(std::move(name)) {
    // Samples are interleaved, so the count must divide evenly: 10 samples in 2 channels make 5
    // frames, 11 are refused. Empty PCM passes and gives 0 frames.
    if (channels > 0 && sampleRate > 0 && pcm.size() % static_cast<size_t>(channels) == 0) {
        channels_ = channels;
        sampleRate_ = sampleRate;
        frames_ = static_cast<int64_t>(pcm.size() / static_cast<size_t>(channels));
        pcm_ = std::move(pcm);
    }
}

AudioClip::AudioClip(std::string name, int channels, int sampleRate, int64_t frames,
                     std::shared_ptr<const std::string> encoded)
    : Asset(std::move(name)) {
    if (channels > 0 && sampleRate > 0 && frames > 0 && encoded) {
        channels_ = channels;
        sampleRate_ = sampleRate;
        frames_ = frames;
        encoded_ = std::move(encoded);
    }
}

namespace {

// A decoder that keeps the bytes it reads alive.
class KeptStream : public AudioStream {
  public:
    KeptStream(std::shared_ptr<const std::string> bytes, std::unique_ptr<AudioStream> decoder)
        : bytes_(std::move(bytes)), decoder_(std::move(decoder)) {
        // Asks the member, since the parameter was emptied by the move above.
        channels_ = decoder_->Channels();
        sampleRate_ = decoder_->SampleRate();
    }
    int64_t Read(int16_t* out, int64_t frames) override { return decoder_->Read(out, frames); }

  private:
    std::shared_ptr<const std::string> bytes_;
    std::unique_ptr<AudioStream> decoder_;  // reads bytes_: destroyed first
};

}  // namespace

// Null without touching error means the clip holds no encoded bytes. Otherwise error must point to
// a string, as the shape check writes to it directly.
std::unique_ptr<AudioStream> AudioClip::OpenStream(std::string* error) const {
    if (!encoded_) return nullptr;
    std::unique_ptr<AudioStream> decoder = OpenAudioStream(*encoded_, error);
    if (!decoder) return nullptr;
    if (decoder->Channels() != channels_ || decoder->SampleRate() != sampleRate_) {
        *error = "the sound decodes to another shape than it did when loaded";
        return nullptr;
    }
    // The stream shares ownership of the bytes, so it can outlive the clip.
    return std::make_unique<KeptStream>(encoded_, std::move(decoder));
}

// Decodes from the start on each call for an encoded clip; a PCM clip returns a copy of its
// samples.
std::vector<int16_t> AudioClip::DecodedPcm() const {
    if (!encoded_) return pcm_;
    std::vector<int16_t> out(SampleCount());
    std::string error;
    std::unique_ptr<AudioStream> stream = OpenStream(&error);
    int64_t at = 0;
    while (stream && at < frames_) {
        // Read counts frames while the buffer counts samples: at frame 100 of a stereo clip,
        // writing resumes at sample 200.
        const int64_t got = stream->Read(out.data() + at * channels_, frames_ - at);
        if (got <= 0) break;
        at += got;
    }
    // Cuts off the unfilled tail when decoding ended early; if the stream did not open, the result
    // is empty.
    out.resize(static_cast<size_t>(at) * static_cast<size_t>(channels_));
    return out;
}

// The lambda converts before delegating to the PCM constructor, which then checks the shape. Input
// is clamped to -1..1 first, so 1.5 becomes 32767 rather than overflowing, and 0.5 becomes 16384.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, const std::vector<float>& samples)
    : AudioClip(std::move(name), channels, sampleRate, [&samples] {
          std::vector<int16_t> pcm(samples.size());
          for (size_t i = 0; i < samples.size(); ++i)
              pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
          return pcm;
      }()) {}

std::vector<float> AudioClip::FloatSamples() const {
    const std::vector<int16_t> pcm = DecodedPcm();
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32767.0f;
    return out;
}

// --- Material ---

Material::Material(std::string name, std::string shader, glm::vec4 color)
    : Asset(std::move(name)), shader_(std::move(shader)), color_(color) {}

// A copy of an instance keeps the first material's name in instanceOf_, not the name of the
// instance it was copied from.
Material::Material(const Material& other)
    : Asset(other.Name() + " (Instance)"),
      shader_(other.shader_),
      color_(other.color_),
      textureName_(other.textureName_),
      texture_(other.texture_),
      floats_(other.floats_),
      instanceOf_(other.IsInstance() ? other.instanceOf_ : other.Name()) {}

// Takes over the look but keeps this material's own name and instanceOf_. Self-assignment leaves
// the version alone.
Material& Material::operator=(const Material& other) {
    if (this == &other) return *this;
    shader_ = other.shader_;
    color_ = other.color_;
    textureName_ = other.textureName_;
    texture_ = other.texture_;
    floats_ = other.floats_;
    ++version_;
    return *this;
}

void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    ++version_;
}

void Material::SetColor(const glm::vec4& color) {
    color_ = color;
    ++version_;
}

void Material::SetMainTexture(Sprite* texture) {
    texture_ = texture;
    textureName_ = texture ? texture->Name() : std::string();
    ++version_;
}

void Material::SetTextureName(std::string key) {
    textureName_ = std::move(key);
    // Drops the sprite held so far, which belonged to the old key.
    texture_.Reset();
    ++version_;
}

// A missing key reads as 0, the same as a stored 0, and is not inserted.
float Material::GetFloat(const std::string& key) const {
    auto it = floats_.find(key);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetFloat(const std::string& key, float value) {
    floats_[key] = value;
    ++version_;
}

std::unique_ptr<Material> Material::FromJson(std::string name, const nlohmann::json& json,
                                             std::string* error) {
    try {
        if (!json.is_object()) throw std::runtime_error("a material must be a JSON object");
        json_fields::OnlyKeys(json, {"shader", "color", "texture", "floats"}, "material");
        auto material = std::make_unique<Material>(std::move(name));
        material->shader_ = json_fields::StringOr(json, "shader", "standard");
        if (material->shader_.empty()) throw std::runtime_error("'shader' must not be empty");
        material->color_ = json_fields::ColorOr(json, "color", glm::vec4(1.0f));
        material->textureName_ = json_fields::StringOr(json, "texture", "");
        // An explicit null counts as no floats at all.
        if (const nlohmann::json* floats = json_fields::Member(json, "floats");
            floats && !floats->is_null()) {
            if (!floats->is_object()) throw std::runtime_error("'floats' must be an object of numbers");
            for (const auto& [key, value] : floats->items())
                material->floats_[key] = json_fields::ToFloat(value, "floats." + key);
        }
        return material;
    } catch (const std::exception& e) {
        // The half-built material is already destroyed here, so callers get a complete one or
        // null. error may be null.
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace engine
