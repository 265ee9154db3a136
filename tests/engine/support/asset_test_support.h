#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds the files the asset tests load: zip archives, PNG images, sound files and a minimal font.
namespace asset_test {

using Entries = std::vector<std::pair<std::string, std::string>>;  // entry path, bytes

// A zip archive holding the entries (deflated), as bytes.
std::vector<uint8_t> MakeZip(const Entries& entries);
// The same written to folder/name; returns the full path.
std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes);
std::string WriteZip(const std::string& folder, const std::string& name, const Entries& entries);

// A PNG of w x h whose pixel (x, y) is (x * 40, y * 40, 200, 255).
std::string MakePng(int width, int height);
// `frames` frames of a 440 Hz sine at half volume, in the container and codec of the libsndfile format bits.
std::string MakeSound(int format, int channels, int sampleRate, int frames);
std::string MakeWav(int channels = 1, int sampleRate = 22050, int frames = 2205);
std::string MakeMp3(int channels = 1, int sampleRate = 22050, int frames = 22050);
std::string MakeOgg(int channels = 2, int sampleRate = 22050, int frames = 22050);
// A structurally valid TrueType file with the tables a rasteriser needs (their contents are filler).
std::string MakeFont();

std::string ToString(const std::vector<uint8_t>& bytes);

}  // namespace asset_test
