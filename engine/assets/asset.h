#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

class AudioStream;

enum class AssetType { Text, Material, Template, Sprite, AudioClip, Font, AnimationClip, Timeline };

const char* AssetTypeName(AssetType type);

// Something loaded from a bundle or the built-in resources folder. Its name is its asset key: the entry
// path inside the bundle, without the extension for materials, templates, animation clips and timelines
// ("Assets_puzzle/Prefabs/Base/fang") and with it for everything else ("Assets_puzzle/Wav/anniu.wav").
// Assets are owned by whatever loaded them (a bundle, the resources folder); everyone else holds a Ref
// or a raw pointer that lives as long as the owner keeps the asset.
class Asset : public Object {
  public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    virtual AssetType Type() const = 0;

  protected:
    explicit Asset(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

// Text and raw bytes are the same thing: .txt .json .bytes .csv entries.
class TextAsset : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Text;
    TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    AssetType Type() const override { return kType; }

    const std::string& Text() const { return bytes_; }
    std::span<const uint8_t> Bytes() const {
        return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
    }

  private:
    std::string bytes_;
};

// A decoded image: RGBA8 pixels, rows from the top of the picture down. The size is kept so UI images
// can take their native size.
class Sprite : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Sprite;
    static constexpr float kDefaultPixelsPerUnit = 100.0f;

    // pixels must hold width * height * 4 bytes; a mismatch leaves an empty 0 x 0 sprite.
    Sprite(std::string name, int width, int height, std::vector<uint8_t> pixels);
    ~Sprite() override;
    AssetType Type() const override { return kType; }

    // Bytes of pixels held by every live sprite: what the decoded-image budget is checked against.
    static size_t LivePixelBytes();

    int Width() const { return width_; }
    int Height() const { return height_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    void SetPixelsPerUnit(float ppu) { pixelsPerUnit_ = ppu > 0 ? ppu : kDefaultPixelsPerUnit; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // The RGBA of one pixel, (0, 0) being the top-left corner; transparent black outside.
    glm::u8vec4 PixelAt(int x, int y) const;

  private:
    int width_ = 0;
    int height_ = 0;
    float pixelsPerUnit_ = kDefaultPixelsPerUnit;
    std::vector<uint8_t> pixels_;
};

// A sound: interleaved 16-bit samples, either decoded in memory or, for a long one, kept encoded and
// decoded as it plays (IsStreamed).
class AudioClip : public Asset {
  public:
    static constexpr AssetType kType = AssetType::AudioClip;
    // Samples are kept as 16-bit integers, interleaved: what OpenAL plays, and half the memory of floats.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> pcm);
    // Floats in -1..1 (clamped), for synthesised clips.
    AudioClip(std::string name, int channels, int sampleRate, const std::vector<float>& samples);
    // A streamed clip: the encoded file, which decodes to `frames` sample frames of this shape.
    AudioClip(std::string name, int channels, int sampleRate, int64_t frames,
              std::shared_ptr<const std::string> encoded);
    AssetType Type() const override { return kType; }

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Number of sample frames (one sample per channel each).
    int64_t FrameCount() const { return frames_; }
    // Seconds.
    float Length() const {
        return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(FrameCount()) / sampleRate_) : 0.0f;
    }
    bool IsStreamed() const { return encoded_ != nullptr; }
    // A decoder from the clip's first frame, keeping the encoded bytes alive while it lives; null for a
    // clip in memory, or with *error set if the bytes no longer decode.
    std::unique_ptr<AudioStream> OpenStream(std::string* error) const;
    // The samples of a clip in memory; empty for a streamed one.
    const std::vector<int16_t>& Pcm() const { return pcm_; }
    size_t SampleCount() const { return static_cast<size_t>(frames_) * static_cast<size_t>(channels_); }
    // Interleaved sample i of a clip in memory as a float in -1..1.
    float Sample(size_t i) const { return static_cast<float>(pcm_[i]) / 32767.0f; }
    // Every sample, decoded (a copy of a streamed clip's whole sound: for tools and checks).
    std::vector<int16_t> DecodedPcm() const;
    // The same as floats in -1..1.
    std::vector<float> FloatSamples() const;

  private:
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    std::vector<int16_t> pcm_;
    std::shared_ptr<const std::string> encoded_;
};

// A TrueType/OpenType font file, kept as bytes for the text rasteriser.
class Font : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Font;
    Font(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    AssetType Type() const override { return kType; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// Shader kind, main colour and an optional texture. Copying makes a new material (a new object with its
// own id) with the same values: a renderer makes its own instance this way on its first write.
class Material : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Material;

    explicit Material(std::string name = {}, std::string shader = "standard",
                      glm::vec4 color = glm::vec4(1.0f));
    // The copy is named "<name> (Instance)" and remembers the asset it was copied from.
    Material(const Material& other);
    Material& operator=(const Material& other);  // copies values, keeps own name and identity
    AssetType Type() const override { return kType; }

    // Reads material JSON: {"shader": "standard", "color": [r, g, b, a], "texture": "<sprite key>",
    // "floats": {"smoothness": 0.5}}; every key may be left out. The texture is only named here; the
    // loaders resolve it. Null with *error set when malformed.
    static std::unique_ptr<Material> FromJson(std::string name, const nlohmann::json& json,
                                              std::string* error);

    // "standard" (lit), "unlit", "transparent" (lit, alpha blended).
    const std::string& Shader() const { return shader_; }
    void SetShader(std::string shader);
    // RGBA, 0..1.
    const glm::vec4& Color() const { return color_; }
    void SetColor(const glm::vec4& color);
    // The texture's asset key, empty for none; MainTexture() is null when it is unloaded or absent.
    const std::string& TextureName() const { return textureName_; }
    Sprite* MainTexture() const { return texture_.Get(); }
    void SetMainTexture(Sprite* texture);
    // Names a texture without resolving it (MainTexture() stays null until SetMainTexture).
    void SetTextureName(std::string key);
    // Extra shader parameters ("smoothness", ...), 0 when absent.
    float GetFloat(const std::string& key) const;
    void SetFloat(const std::string& key, float value);
    const std::map<std::string, float>& Floats() const { return floats_; }

    // Key of the asset this material was copied from; empty for an original.
    const std::string& InstanceOf() const { return instanceOf_; }
    bool IsInstance() const { return !instanceOf_.empty(); }
    // Raised by every change, so a renderer can rebuild what it derived from the material.
    uint64_t Version() const { return version_; }

  private:
    std::string shader_;
    glm::vec4 color_;
    std::string textureName_;
    Ref<Sprite> texture_;
    std::map<std::string, float> floats_;
    std::string instanceOf_;
    uint64_t version_ = 0;
};

}  // namespace engine
