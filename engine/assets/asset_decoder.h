#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"

// Turning a file's bytes into an asset, by the file's extension. Shared by bundles and the resources
// folder. Each decoder returns null with *error set (one short reason) on corrupt input and never throws.
namespace engine {

class AssetBundle;

// Images larger than this on either side are refused before anything is allocated for them: the game's
// largest image is a few hundred pixels across, and one of 2048 x 2048 already decodes to 16 MB.
constexpr int kMaxImageSide = 2048;
// Decoded images together (every live Sprite's pixels) may hold at most this many bytes; an image that
// would go past it is refused before it is decoded.
constexpr size_t kDecodedImageBudget = size_t{192} << 20;
// The budget in force (kDecodedImageBudget unless a test set another).
size_t DecodedImageBudget();
void SetDecodedImageBudget(size_t bytes);
// Decoded audio longer than this many samples (all channels) is refused: 128 MB of 16-bit samples.
constexpr size_t kMaxAudioSamples = size_t{64} << 20;
// Sounds whose 16-bit samples would take more than this stay encoded in memory and are decoded as they
// play (AudioClip::IsStreamed): about 6 s of stereo at 44.1 kHz. The game's effects, a second or two,
// are kept decoded; its 72 s of music is 0.9 MB of MP3 instead of 12.7 MB of samples (and as much again
// in OpenAL's copy).
constexpr size_t kStreamedAudioBytes = size_t{1} << 20;
// The size in force (kStreamedAudioBytes unless a test set another).
size_t StreamedAudioBytes();
void SetStreamedAudioBytes(size_t bytes);

// `own` is the bundle the bytes came from (null for the resources folder): references in materials and
// templates look there first.
std::unique_ptr<Asset> DecodeAsset(std::string_view path, std::string bytes, AssetBundle* own,
                                   std::string* error);

// Templates are decoded by the template layer above this one, which installs its decoder when it is
// linked in; until then a template file fails to decode with a clear reason.
using TemplateDecoder = std::unique_ptr<Asset> (*)(std::string name, std::string_view bytes, AssetBundle* own,
                                                   std::string* error);
void SetTemplateDecoder(TemplateDecoder decoder);

std::unique_ptr<Sprite> DecodePng(std::string name, std::string_view bytes, std::string* error);
std::unique_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string* error);
std::unique_ptr<Font> DecodeFont(std::string name, std::string_view bytes, std::string* error);

}  // namespace engine
