#include "leveldata/point.h"

namespace cubefill {

int Point::GetHashCode() const {
    // Unsigned arithmetic wraps like the 32-bit int arithmetic the hash is defined with, without UB.
    uint32_t h = static_cast<uint32_t>(x) * 1000u + static_cast<uint32_t>(y);
    return static_cast<int>(h);
}

std::string Point::ToString() const {
    std::string text(1, '(');
    text += std::to_string(x);
    text += ", ";
    text += std::to_string(y);
    text += ')';
    return text;
}

std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << p.ToString();
}

}  // namespace cubefill
