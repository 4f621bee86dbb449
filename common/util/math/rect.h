#pragma once

#include <glm/vec2.hpp>

#include <vector>

class IInDataStream;
class IOutDataStream;

// An axis-aligned rectangle in screen coordinates (y grows downwards): lower
// is the top-left corner, upper the bottom-right. Nothing keeps lower <= upper;
// an inverted rectangle contains no point.
class Rect
{
public:
    Rect() = default;
    Rect(const glm::vec2& lower, const glm::vec2& upper) : lower(lower), upper(upper) {}
    // The rectangle of the corners, grown by grow in width and in height.
    Rect(const glm::vec2& lower, const glm::vec2& upper, float grow);
    static Rect fromCenter(const glm::vec2& center, const glm::vec2& size);

    float getWidth() const { return upper.x - lower.x; }
    float getHeight() const { return upper.y - lower.y; }
    glm::vec2 getSize() const { return upper - lower; }
    glm::vec2 getCenter() const { return (lower + upper) * 0.5f; }
    float getArea() const { return getWidth() * getHeight(); }
    glm::vec2 getTopLeft() const { return lower; }
    glm::vec2 getTopRight() const { return glm::vec2(upper.x, lower.y); }
    glm::vec2 getBottomLeft() const { return glm::vec2(lower.x, upper.y); }
    glm::vec2 getBottomRight() const { return upper; }
    // Top-left, top-right, bottom-left, bottom-right.
    std::vector<glm::vec2> getCorners() const;

    // The centre-based setters rebuild both axes from centre and half extent.
    void setCenter(const glm::vec2& center);
    void setSize(const glm::vec2& size);
    void setWidth(float width);
    void setHeight(float height);
    void setLower(const glm::vec2& v) { lower = v; }
    void setUpper(const glm::vec2& v) { upper = v; }
    // upper.x = v.x, lower.y = v.y.
    void setTopRight(const glm::vec2& v);
    // lower.x = v.x, upper.y = v.y.
    void setBottomLeft(const glm::vec2& v);
    // Width and height each grow by g, g/2 on every side (negative g shrinks);
    // returns the grown rectangle.
    Rect grow(float g);

    // Strictly inside on both axes: the border is outside.
    bool contains(const glm::vec2& p) const;
    // Strict overlap: rectangles that only touch do not intersect.
    bool intersects(const Rect& other) const;

    glm::vec2 lower{0.0f};
    glm::vec2 upper{0.0f};
};

// 16 bytes: lower x, y, upper x, y, each a little-endian float.
IOutDataStream& operator<<(IOutDataStream& out, const Rect& rect);
IInDataStream& operator>>(IInDataStream& in, Rect& rect);
