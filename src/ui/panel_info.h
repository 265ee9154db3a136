#pragma once

#include <nlohmann/json.hpp>

namespace cubefill {

// Which layer node a panel lives under; PopUp panels also get the pop-up mask.
enum class PanelType { Normal = 0, Fixed = 1, PopUp = 2 };
// How a panel is shown and closed: on its own, on the stack, or hiding every other panel.
enum class PanelShowMode { Normal = 0, ReverseChange = 1, HideOther = 2 };
// The pop-up mask's look behind a PopUp panel.
enum class PanelLucenyType { Lucency = 0, Translucence = 1, ImPenetrable = 2, Pentrate = 3 };

// A panel's display settings; every panel owns one and fills it when its component is created.
struct PanelInfo {
    bool isClearStack = false;
    PanelType type = PanelType::Normal;
    PanelShowMode mode = PanelShowMode::Normal;
    PanelLucenyType lucenyType = PanelLucenyType::Lucency;
};

// Reads the optional template fields {"isClearStack": false, "type": "Normal" | "Fixed" | "PopUp",
// "mode": "Normal" | "ReverseChange" | "HideOther",
// "lucenyType": "Lucency" | "Translucence" | "ImPenetrable" | "Pentrate"} over `info`; enum values may
// also be given as their integers. Throws std::runtime_error naming the field on a bad value.
void ReadPanelInfoFields(PanelInfo& info, const nlohmann::json& fields);
void WritePanelInfoFields(const PanelInfo& info, nlohmann::json& fields);

}  // namespace cubefill
