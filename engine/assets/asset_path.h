#pragma once

#include <string>
#include <string_view>

#include "engine/assets/asset.h"

// How entry paths map to asset types and names, shared by bundles and the resources folder.
namespace engine::asset_path {

enum class Kind { None, Text, Material, Template, Sprite, Audio, Font, Animation, Timeline };

// By the (case-insensitive) extension; None for files that are not assets.
Kind KindOf(std::string_view path);
AssetType TypeOf(Kind kind);
// The asset name of an entry: the path without its extension for materials, templates, animation clips
// and timelines, the path itself for the others.
std::string AssetNameOf(std::string_view path);
// The path without its last extension ("a/b.c" -> "a/b"; "a.d/b" stays).
std::string_view WithoutExtension(std::string_view path);

// A plain file name: not empty, not absolute, no '/' or '\\', no "..".
bool IsSafeFileName(std::string_view name);
// A relative path inside a folder: not empty, not absolute, no '\\', no "." or ".." segment, no empty
// segment, no NUL.
bool IsSafeRelativePath(std::string_view path);

}  // namespace engine::asset_path
