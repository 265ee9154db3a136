#include "game/start_loading.h"

#include <exception>

#include "engine/core/log.h"
#include "game/startup_timeline.h"

namespace cubefill {

void StartLoading::Add(std::string name, std::function<void()> step) {
    steps_.push_back({std::move(name), std::move(step)});
}

bool StartLoading::RunNext() {
    if (Done()) return false;
    // Taken off the list first: a step that throws is not run again, and the game goes on without it.
    Step& step = steps_[next_++];
    try {
        step.run();
    } catch (const std::exception& e) {
        engine::Log::Error("start-up step '" + step.name + "' failed: " + e.what());
    }
    StartupTimeline::Mark(step.name);
    return true;
}

void StartLoading::RunAll() {
    while (RunNext()) {
    }
}

float StartLoading::Fraction() const {
    if (steps_.empty()) return 1.0f;
    return static_cast<float>(next_) / static_cast<float>(steps_.size());
}

}  // namespace cubefill
