#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cubefill {

// The start-up's loading after the first frame: named steps run one a frame while the loading screen
// shows, so that screen is up at once and no frame of it waits for the whole start scene. One step a
// frame keeps the frame a step lands in the same on every machine; the loading bar (two seconds of
// frames) is far longer than the steps.
class StartLoading {
  public:
    void Add(std::string name, std::function<void()> step);

    // Runs the next step; false when none was left.
    bool RunNext();
    // Runs every step left (the level is about to need them all).
    void RunAll();

    bool Done() const { return next_ >= steps_.size(); }
    // The share of the steps done, 1 when there are none.
    float Fraction() const;
    size_t StepCount() const { return steps_.size(); }

  private:
    struct Step {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace cubefill
