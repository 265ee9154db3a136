/*
 * Works on path strings alone, without touching the disk. It derives the kind, asset type and
 * asset name of an entry from its last extension, and checks file names and relative paths against
 * fixed rules. AssetNameOf builds on KindOf, so a new kind has to be added to KindOf and TypeOf,
 * and to AssetNameOf if its extension is to be dropped.
 */
#include "engine/assets/asset_path.h"

#include <cctype>

namespace engine::asset_path {
namespace {

std::string LowerExtension(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: in "a.d/b" the dot is at 1 and the
    // slash at 3, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(path.substr(dot));
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

Kind KindOf(std::string_view path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".txt" || ext == ".json" || ext == ".bytes" || ext == ".csv") return Kind::Text;
    if (ext == ".mat") return Kind::Material;
    if (ext == ".prefab") return Kind::Template;
    if (ext == ".png") return Kind::Sprite;
    if (ext == ".wav" || ext == ".mp3" || ext == ".ogg") return Kind::Audio;
    if (ext == ".ttf" || ext == ".otf") return Kind::Font;
    if (ext == ".anim") return Kind::Animation;
    if (ext == ".playable") return Kind::Timeline;
    return Kind::None;
}

// None maps to Text as well, so the result can't tell a text file from a file that is no asset;
// check the kind for that.
AssetType TypeOf(Kind kind) {
    switch (kind) {
        case Kind::Material:
            return AssetType::Material;
        case Kind::Template:
            return AssetType::Template;
        case Kind::Sprite:
            return AssetType::Sprite;
        case Kind::Audio:
            return AssetType::AudioClip;
        case Kind::Font:
            return AssetType::Font;
        case Kind::Animation:
            return AssetType::AnimationClip;
        case Kind::Timeline:
            return AssetType::Timeline;
        case Kind::Text:
        case Kind::None:
            break;
    }
    return AssetType::Text;
}

std::string_view WithoutExtension(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// "ui/Ok.MAT" becomes "ui/Ok", while "ui/ok.png" stays whole.
std::string AssetNameOf(std::string_view path) {
    switch (KindOf(path)) {
        case Kind::Material:
        case Kind::Template:
        case Kind::Animation:
        case Kind::Timeline:
            return std::string(WithoutExtension(path));
        default:
            return std::string(path);
    }
}

// Refuses ".." anywhere, so "a..b" fails here, though IsSafeRelativePath accepts it because it
// compares whole segments.
bool IsSafeFileName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    // Takes one segment off the front per turn. "a//b" yields "a" and leaves "/b", whose first
    // segment is empty and fails; a trailing slash fails the same way.
    while (true) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace engine::asset_path
