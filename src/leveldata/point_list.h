#pragma once

#include <algorithm>
#include <vector>

namespace cubefill {

// A list whose Remove takes out the first element equal (by the element's ==) to the item.
// Everything else is plain std::vector behaviour.
template <typename T>
class PointList : public std::vector<T> {
  public:
    using std::vector<T>::vector;

    void Remove(const T& item) {
        auto it = std::find(this->begin(), this->end(), item);
        if (it != this->end()) this->erase(it);
    }
};

}  // namespace cubefill
