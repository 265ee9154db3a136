#pragma once

#include <string>

class AssetSet;

// The web build's sounds: every sound asset decoded (as the desktop game decodes it) and re-encoded as
// Ogg Vorbis under its usual key, so the browser decodes it with a permissive decoder (stb_vorbis)
// instead of the LGPL libsndfile. `quality` is Vorbis's variable bit rate quality, 0 (smallest) to 1.
// Throws ContentError naming the asset when one cannot be decoded or encoded.
void ReencodeSoundsAsOgg(AssetSet& assets, double quality);

// One sound's bytes as Ogg Vorbis; `where` names it in the error.
std::string EncodeOggVorbis(const std::string& bytes, double quality, const std::string& where);
