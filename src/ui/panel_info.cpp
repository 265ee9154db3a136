/*
 * Converts a panel's settings between a JSON object and a PanelInfo. Reading works on top of the
 * values already in the info, so an absent or null field keeps its value, while an unknown key or
 * value throws. Both directions share the name tables, so written fields read back as the same
 * settings.
 */
#include "ui/panel_info.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cubefill {

namespace {

// Takes an enumerator by number or by exact, case-sensitive name. With three names, 2 is accepted,
// while 3 and -1 fall through to the throw, as do an unmatched string and other JSON types such as
// 1.5 or true.
template <class E, size_t N>
E ReadEnum(const nlohmann::json& fields, const char* key, const std::array<std::string_view, N>& names,
           E fallback) {
    auto it = fields.find(key);
    if (it == fields.end() || it->is_null()) return fallback;
    if (it->is_number_integer()) {
        const auto value = it->get<long long>();
        if (value >= 0 && value < static_cast<long long>(N)) return static_cast<E>(value);
    } else if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i)
            if (names[i] == text) return static_cast<E>(i);
    }
    throw std::runtime_error(std::string("panel field '") + key + "' has an unknown value " + it->dump());
}

// A name's index is its enumerator's value in both directions, so these tables must keep the order
// of the enums.
constexpr std::array<std::string_view, 3> kTypeNames{"Normal", "Fixed", "PopUp"};
constexpr std::array<std::string_view, 3> kModeNames{"Normal", "ReverseChange", "HideOther"};
constexpr std::array<std::string_view, 4> kLucenyNames{"Lucency", "Translucence", "ImPenetrable", "Pentrate"};

}  // namespace

void ReadPanelInfoFields(PanelInfo& info, const nlohmann::json& fields) {
    if (fields.is_null()) return;
    if (!fields.is_object()) throw std::runtime_error("panel fields must be an object");
    // Checking the keys first means a misspelt one throws while info is still untouched. The
    // fields after that are assigned one by one, so a bad "mode" throws with "type" already set.
    for (const auto& [key, value] : fields.items())
        if (key != "isClearStack" && key != "type" && key != "mode" && key != "lucenyType")
            throw std::runtime_error("unknown panel field '" + key + "'");
    if (auto it = fields.find("isClearStack"); it != fields.end() && !it->is_null()) {
        if (!it->is_boolean()) throw std::runtime_error("panel field 'isClearStack' must be true or false");
        info.isClearStack = it->get<bool>();
    }
    info.type = ReadEnum(fields, "type", kTypeNames, info.type);
    info.mode = ReadEnum(fields, "mode", kModeNames, info.mode);
    info.lucenyType = ReadEnum(fields, "lucenyType", kLucenyNames, info.lucenyType);
}

// The enum values index the tables without a range check, so info must hold named enumerators.
void WritePanelInfoFields(const PanelInfo& info, nlohmann::json& fields) {
    fields["isClearStack"] = info.isClearStack;
    fields["type"] = std::string(kTypeNames[static_cast<size_t>(info.type)]);
    fields["mode"] = std::string(kModeNames[static_cast<size_t>(info.mode)]);
    fields["lucenyType"] = std::string(kLucenyNames[static_cast<size_t>(info.lucenyType)]);
}

}  // namespace cubefill
