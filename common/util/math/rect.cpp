#include "common/util/math/rect.h"

#include "common/data/datastream.h"

Rect::Rect(const glm::vec2& lower, const glm::vec2& upper, float g) : lower(lower), upper(upper)
{
    grow(g);
}

Rect Rect::fromCenter(const glm::vec2& center, const glm::vec2& size)
{
    return Rect(center - size * 0.5f, center + size * 0.5f);
}

std::vector<glm::vec2> Rect::getCorners() const
{
    return {getTopLeft(), getTopRight(), getBottomLeft(), getBottomRight()};
}

void Rect::setCenter(const glm::vec2& center)
{
    const glm::vec2 half = (upper - lower) * 0.5f;
    lower = center - half;
    upper = center + half;
}

void Rect::setSize(const glm::vec2& size)
{
    const glm::vec2 center = getCenter();
    lower = center - size * 0.5f;
    upper = center + size * 0.5f;
}

void Rect::setWidth(float width)
{
    setSize(glm::vec2(width, getHeight()));
}

void Rect::setHeight(float height)
{
    setSize(glm::vec2(getWidth(), height));
}

void Rect::setTopRight(const glm::vec2& v)
{
    upper.x = v.x;
    lower.y = v.y;
}

void Rect::setBottomLeft(const glm::vec2& v)
{
    lower.x = v.x;
    upper.y = v.y;
}

Rect Rect::grow(float g)
{
    const glm::vec2 center = getCenter();
    const glm::vec2 half = (upper - lower + g) * 0.5f;
    lower = center - half;
    upper = center + half;
    return *this;
}

bool Rect::contains(const glm::vec2& p) const
{
    return lower.x < p.x && p.x < upper.x && lower.y < p.y && p.y < upper.y;
}

bool Rect::intersects(const Rect& other) const
{
    return upper.x > other.lower.x && other.upper.x > lower.x && upper.y > other.lower.y && other.upper.y > lower.y;
}

IOutDataStream& operator<<(IOutDataStream& out, const Rect& rect)
{
    return out << rect.lower << rect.upper;
}

IInDataStream& operator>>(IInDataStream& in, Rect& rect)
{
    return in >> rect.lower >> rect.upper;
}
