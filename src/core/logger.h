#pragma once

#include <string>
#include <string_view>

namespace cubefill {

// Game log lines with a coloured severity prefix (rich-text markup shown as colours on a terminal).
class Logger {
  public:
    static inline const std::string InfoPrefix = "<b><color=cyan>[Logger.Info]</color></b> ";
    static inline const std::string WarningPrefix = "<b><color=yellow>[Logger.Warning]</color></b> ";
    static inline const std::string ErrorPrefix = "<b><color=red>[Logger.Error]</color></b> ";

    static void Info(std::string_view content);
    static void Warning(std::string_view content);
    static void Error(std::string_view content);
};

}  // namespace cubefill
