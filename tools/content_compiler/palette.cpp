/*
 * Reads the palette text into checked colours and renders the JSON made from them: one material
 * per colour and the table from colour name to material key. Names are tested on reading because
 * they are later appended to a key folder as they stand. The first problem throws a ContentError
 * that starts with the palette's file name.
 */
#include "palette.h"

#include <nlohmann/json.hpp>
#include <set>

#include "content_error.h"
#include "engine/assets/asset_path.h"

namespace {

using nlohmann::json;

const char* const kBackgrounds[] = {"beijing_A", "beijing_B", "beijing_C", "beijing_D", "beijing_E",
                                    "beijing_F", "beijing_G", "beijing_H", "beijing_I"};

// Returns -1 for a character that is no hex digit; ParseRgb relies on the negative value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes six digits, or eight with alpha last; without alpha the colour is opaque. "#E53935" gives
// 229, 57, 53, 255, and "#E5393580" has alpha 128. A text of the wrong length or without '#' skips
// the loop and is refused below it.
Rgba ParseRgb(const std::string& text, const std::string& where) {
    const bool shape = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    Rgba rgba{0, 0, 0, 255};
    for (size_t i = 1; shape && i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) throw ContentError(where + ": '" + text + "' is not a #RRGGBB colour");
        // The digit pairs start at 1, 3, 5 and 7, which maps to the channels 0 to 3.
        rgba[(i - 1) / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (!shape) throw ContentError(where + ": '" + text + "' is not a #RRGGBB colour");
    return rgba;
}

// The name is read before the colour value so that later messages can quote it.
Palette::Colour ReadColour(const json& entry, const std::string& where) {
    if (!entry.is_object()) throw ContentError(where + ": a colour must be an object");
    auto name = entry.find("name");
    auto rgb = entry.find("rgb");
    if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
        throw ContentError(where + ": a colour needs a \"name\"");
    Palette::Colour colour;
    colour.name = name->get<std::string>();
    const std::string at = where + " '" + colour.name + "'";
    if (rgb == entry.end() || !rgb->is_string()) throw ContentError(at + ": a colour needs an \"rgb\" text");
    colour.rgba = ParseRgb(rgb->get<std::string>(), at);
    // Material keys carry no file extension, and a dot in the name would look like one.
    if (!engine::asset_path::IsSafeFileName(colour.name) || colour.name.find('.') != std::string::npos)
        throw ContentError(at + ": the name cannot be part of an asset key");
    return colour;
}

// A list of colour objects, or an object of name -> "#RRGGBB".
std::vector<Palette::Colour> ReadColours(const json& value, const std::string& where) {
    std::vector<Palette::Colour> colours;
    if (value.is_array()) {
        for (const json& entry : value) colours.push_back(ReadColour(entry, where));
    } else if (value.is_object()) {
        // Each pair is wrapped in the list form's object, so both forms go through the same
        // checks. This form yields colours sorted by name, whereas a list keeps its own order.
        for (const auto& [name, rgb] : value.items())
            colours.push_back(ReadColour(json{{"name", name}, {"rgb", rgb}}, where));
    } else {
        throw ContentError(where + ": must be a list of colours");
    }
    return colours;
}

// Maps 0 to 255 onto the range 0.0 to 1.0, so 255 is written as 1.0.
std::string Channel(uint8_t value) {
    // Enough digits that the 8-bit value comes back exactly.
    json number = static_cast<double>(value) / 255.0;
    return number.dump();
}

}  // namespace

Palette ReadPalette(const std::string& file, const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const std::exception& e) {
        throw ContentError(file + ": bad JSON: " + e.what());
    }
    if (!root.is_object()) throw ContentError(file + ": the palette must be a JSON object");
    Palette palette;
    palette.file = file;
    // Pairs each optional member with the field it overrides; an absent member leaves the default
    // folder in place.
    for (auto [key, folder] : {std::pair{"materialFolder", &palette.colourFolder},
                               std::pair{"backgroundFolder", &palette.backgroundFolder}}) {
        auto it = root.find(key);
        if (it == root.end()) continue;
        // The appended "x" stands for a material name, so the path check sees a complete key
        // instead of one ending in a slash.
        if (!it->is_string() || !it->get<std::string>().ends_with('/') ||
            !engine::asset_path::IsSafeRelativePath(it->get<std::string>() + "x"))
            throw ContentError(file + ": \"" + key + "\" must be a key folder ending in '/'");
        *folder = it->get<std::string>();
    }
    auto colours = root.find("colors");
    if (colours == root.end()) throw ContentError(file + ": \"colors\" is missing");
    palette.colours = ReadColours(*colours, file + ": colour");
    auto backgrounds = root.find("backgrounds");
    // Leaving the member out is not an error at this point, but the empty list then fails the
    // check for required backgrounds below.
    if (backgrounds != root.end()) palette.backgrounds = ReadColours(*backgrounds, file + ": background");

    // Colours and backgrounds use separate sets, so a name may appear once in each.
    std::set<std::string> names;
    for (const Palette::Colour& c : palette.colours)
        if (!names.insert(c.name).second)
            throw ContentError(file + ": the colour '" + c.name + "' is listed twice");
    std::set<std::string> backgroundNames;
    for (const Palette::Colour& c : palette.backgrounds)
        if (!backgroundNames.insert(c.name).second)
            throw ContentError(file + ": the background '" + c.name + "' is listed twice");
    // Further backgrounds beyond these are accepted.
    for (const char* name : kBackgrounds)
        if (!backgroundNames.count(name))
            throw ContentError(file + ": the background '" + std::string(name) +
                               "' is missing (the board picks from beijing_A to beijing_I)");
    return palette;
}

std::string ColourMaterialJson(const Rgba& rgba) {
    return "{\"shader\": \"standard\", \"color\": [" + Channel(rgba[0]) + ", " + Channel(rgba[1]) + ", " +
           Channel(rgba[2]) + ", " + Channel(rgba[3]) + "]}\n";
}

std::string MaterialTableJson(const Palette& palette) {
    // Starts as an object because a default json value is null, which is what a palette without
    // colours would then produce.
    json table = json::object();
    for (const Palette::Colour& c : palette.colours) table[c.name] = palette.ColourKey(c.name);
    return json{{"MatPath", table}}.dump(2) + "\n";
}
