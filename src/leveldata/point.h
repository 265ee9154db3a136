#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace cubefill {

// An integer cell coordinate of a map: X is the column, Y the row (Y runs along world z on the board).
class Point {
  public:
    Point() = default;
    Point(int x, int y) : x(x), y(y) {}
    Point(const Point& p) = default;
    Point& operator=(const Point& p) = default;

    int X() const { return x; }
    void SetX(int value) { x = value; }
    int Y() const { return y; }
    void SetY(int value) { y = value; }

    bool Equals(const Point& other) const { return x == other.x && y == other.y; }
    // x * 1000 + y with 32-bit wrap-around, so any coordinate pair hashes without overflow.
    int GetHashCode() const;
    std::array<int, 2> GetValue() const { return {x, y}; }
    // "(3, 7)"; the shape generator recognises its "nothing found" sentinel by this text.
    std::string ToString() const;

    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Point& a, const Point& b) { return !(a == b); }

  private:
    int x = 0;
    int y = 0;
};

std::ostream& operator<<(std::ostream& out, const Point& p);

}  // namespace cubefill

template <>
struct std::hash<cubefill::Point> {
    std::size_t operator()(const cubefill::Point& p) const noexcept {
        return static_cast<std::size_t>(static_cast<uint32_t>(p.GetHashCode()));
    }
};
