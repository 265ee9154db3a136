/*
 * Keeps a list of named times measured on a steady clock from one fixed start point, so a change
 * of the system time does not disturb them. Recording, lookup and clearing share that list.
 */
#include "game/startup_timeline.h"

#include <chrono>
#include <cstdio>

#include "engine/core/log.h"

namespace cubefill {

namespace {

const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

std::vector<struct StartupTimeline::Mark>& MarkList() {
    static std::vector<struct StartupTimeline::Mark> marks;
    return marks;
}

bool logging = false;

}  // namespace

double StartupTimeline::Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart)
        .count();
}

void StartupTimeline::Mark(std::string_view what) {
    const double ms = Now();
    MarkList().push_back({std::string(what), ms});
    if (!logging) return;
    char line[160];
    // A string_view need not end in a zero, so its length is passed along; a longer line is cut to
    // 159 characters.
    std::snprintf(line, sizeof line, "%8.2f ms  %.*s", ms, static_cast<int>(what.size()), what.data());
    engine::Log::Info(line, "Startup");
}

const std::vector<struct StartupTimeline::Mark>& StartupTimeline::Marks() {
    return MarkList();
}

double StartupTimeline::MarkTime(std::string_view what) {
    // The earliest mark wins when a name repeats.
    for (const auto& mark : MarkList())
        if (mark.what == what) return mark.ms;
    return -1.0;
}

void StartupTimeline::SetLogging(bool enabled) {
    logging = enabled;
}

bool StartupTimeline::Logging() {
    return logging;
}

void StartupTimeline::Clear() {
    MarkList().clear();
}

}  // namespace cubefill
