#pragma once

#include "common/util/numbers.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <string>

class DataRow;
class IInDataStream;
class IOutDataStream;

// The position of a sector in the galaxy, a square of 1000 by 1000 sectors.
// Every value constructor, set, the arithmetic and the readers clamp both
// fields into getMinCoordinate()..getMaxCoordinate(); plain copies and direct
// writes to x and y keep what they are given. Ordered by x, then by y.
class Coordinates
{
public:
    Coordinates() = default;
    Coordinates(int32_t x, int32_t y) : x(x), y(y) { clamp(); }
    // A position on the galaxy map: each value truncated toward zero (NaN reads 0).
    Coordinates(float x, float y) : Coordinates(truncate(x), truncate(y)) {}
    explicit Coordinates(const glm::ivec2& xy) : Coordinates(xy.x, xy.y) {}

    void set(int32_t newX, int32_t newY)
    {
        x = newX;
        y = newY;
        clamp();
    }
    void clamp()
    {
        x = clampOne(x);
        y = clampOne(y);
    }

    Coordinates operator+(const Coordinates& o) const { return {x + o.x, y + o.y}; }
    Coordinates operator-(const Coordinates& o) const { return {x - o.x, y - o.y}; }
    Coordinates operator-() const { return {-x, -y}; }
    Coordinates& operator+=(const Coordinates& o) { return *this = *this + o; }
    Coordinates& operator-=(const Coordinates& o) { return *this = *this - o; }

    bool operator==(const Coordinates& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Coordinates& o) const { return !(*this == o); }
    bool operator<(const Coordinates& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator>(const Coordinates& o) const { return o < *this; }
    bool operator<=(const Coordinates& o) const { return !(o < *this); }
    bool operator>=(const Coordinates& o) const { return !(*this < o); }

    // "(x:y)", e.g. "(12:-3)".
    std::string toString() const;
    // "x_y", e.g. "12_-3": the base name of the sector's files.
    std::string toFileName() const;

    // Sets the int columns <prefix>x and <prefix>y of the row, creating missing ones.
    void toRow(const std::string& prefix, const DataRow& row) const;
    // Reads those columns (a missing value reads 0) and clamps.
    static Coordinates fromRow(const std::string& prefix, const DataRow& row);

    int32_t x = 0;
    int32_t y = 0;

private:
    // Truncated and clamped to the galaxy; NaN gives 0.
    static int32_t truncate(float value) { return std::clamp(ut::saturatingCast<int32_t>(value), -499, 500); }
    static int32_t clampOne(int32_t value)
    {
        if (value < -499)
            value = -499;
        if (value > 500)
            value = 500;
        return value;
    }
};

inline int32_t getMinCoordinate()
{
    return -499;
}
inline int32_t getMaxCoordinate()
{
    return 500;
}
// The width of the galaxy in sectors.
inline int32_t getGalaxySize()
{
    return 1000;
}

// (b.x - a.x)² + (b.y - a.y)², summed as integers.
float distance2(const Coordinates& a, const Coordinates& b);
float distance(const Coordinates& a, const Coordinates& b);

// "(x:y)".
std::ostream& operator<<(std::ostream& stream, const Coordinates& coordinates);

// Four bytes: x and y as 16-bit integers (the low 16 bits are written). The
// reader sign-extends and clamps; a short stream throws std::out_of_range.
IOutDataStream& operator<<(IOutDataStream& out, const Coordinates& coordinates);
IInDataStream& operator>>(IInDataStream& in, Coordinates& coordinates);
