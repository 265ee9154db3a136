#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cubefill {

// Clock marks of the start-up, in milliseconds since the process began running its code (the first
// static initialiser of the game library), so that where the first frame's time goes can be read from
// one run. Marks are always kept (a handful, made once); they are written to the log, one line each,
// only when the timeline is switched on (`--startup-log`), as a developer's trace.
class StartupTimeline {
  public:
    struct Mark {
        std::string what;
        double ms = 0.0;
    };

    // Milliseconds since the process began.
    static double Now();
    // Records a mark (and logs it when switched on).
    static void Mark(std::string_view what);
    static const std::vector<struct Mark>& Marks();
    // The mark of that name, or -1 ms when none was made.
    static double MarkTime(std::string_view what);

    static void SetLogging(bool enabled);
    static bool Logging();
    // Tests run several start-ups in one process: forgets the marks.
    static void Clear();
};

}  // namespace cubefill
