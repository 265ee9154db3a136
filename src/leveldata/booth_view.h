#pragma once

#include <string>
#include <vector>

namespace cubefill {

// What the level catalogue needs from the showcase stand: show the page of a group of levels.
class BoothView {
  public:
    virtual ~BoothView() = default;
    virtual void UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) = 0;
};

}  // namespace cubefill
