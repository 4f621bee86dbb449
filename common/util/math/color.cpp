#include "common/util/math/color.h"

#include "common/data/datastream.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>

namespace
{

// x·255 + 0.5, clamped to 0..255 and truncated; NaN gives 255.
uint8_t toByte(float x)
{
    const float v = x * 255.0f + 0.5f;
    if (!(v < 255.0f))
        return 255;
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint8_t>(v);
}

float toFloat(uint8_t channel)
{
    return static_cast<float>(channel) / 255.0f;
}

template <typename Op>
Color combine(const Color& x, const Color& y, Op op)
{
    return Color(op(toFloat(x.a), toFloat(y.a)), op(toFloat(x.r), toFloat(y.r)), op(toFloat(x.g), toFloat(y.g)),
                 op(toFloat(x.b), toFloat(y.b)));
}

template <typename Op>
Color combine(const Color& x, float f, Op op)
{
    return Color(op(toFloat(x.a), f), op(toFloat(x.r), f), op(toFloat(x.g), f), op(toFloat(x.b), f));
}

const auto times = [](float x, float y) { return x * y; };
const auto over = [](float x, float y) { return x / y; };
const auto plus = [](float x, float y) { return x + y; };
const auto minus = [](float x, float y) { return x - y; };

} // namespace

Color::Color(uint32_t argb)
    : a(static_cast<uint8_t>(argb >> 24)), r(static_cast<uint8_t>(argb >> 16)), g(static_cast<uint8_t>(argb >> 8)),
      b(static_cast<uint8_t>(argb))
{
}

Color::Color(int a, int r, int g, int b)
    : a(static_cast<uint8_t>(a)), r(static_cast<uint8_t>(r)), g(static_cast<uint8_t>(g)), b(static_cast<uint8_t>(b))
{
}

Color::Color(int r, int g, int b) : Color(255, r, g, b)
{
}

Color::Color(float a, float r, float g, float b) : a(toByte(a)), r(toByte(r)), g(toByte(g)), b(toByte(b))
{
}

Color::Color(float r, float g, float b) : a(255), r(toByte(r)), g(toByte(g)), b(toByte(b))
{
}

Color::Color(const glm::vec3& rgb) : Color(rgb.x, rgb.y, rgb.z)
{
}

Color::Color(const glm::vec4& rgba) : Color(rgba.w, rgba.x, rgba.y, rgba.z)
{
}

uint32_t Color::toInt() const
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

glm::vec3 Color::toVec3() const
{
    return glm::vec3(toFloat(r), toFloat(g), toFloat(b));
}

glm::vec4 Color::toVec4() const
{
    return glm::vec4(toFloat(r), toFloat(g), toFloat(b), toFloat(a));
}

void Color::toHSV(float& h, float& s, float& v) const
{
    const float R = r, G = g, B = b;
    const float max = std::max({R, G, B});
    const float min = std::min({R, G, B});
    v = max / 255.0f;
    s = max > 0.0f ? (max - min) / max : 0.0f;
    if (max == 0.0f || !(s > 0.0f))
    {
        h = 0.0f;
        return;
    }
    const float range = max - min;
    if (R == max)
    {
        h = 60.0f * (G - B) / range;
        if (h < 0.0f)
            h += 360.0f;
    }
    else if (G == max)
        h = 60.0f * (B - R) / range + 120.0f;
    else
        h = 60.0f * (R - G) / range + 240.0f;
}

float Color::hue() const
{
    float h, s, v;
    toHSV(h, s, v);
    return h;
}

float Color::saturation() const
{
    float h, s, v;
    toHSV(h, s, v);
    return s;
}

float Color::value() const
{
    float h, s, v;
    toHSV(h, s, v);
    return v;
}

void Color::setA(float x)
{
    a = toByte(x);
}
void Color::setR(float x)
{
    r = toByte(x);
}
void Color::setG(float x)
{
    g = toByte(x);
}
void Color::setB(float x)
{
    b = toByte(x);
}

void Color::setHue(float degrees)
{
    *this = ColorHSV(degrees, saturation(), value());
}

void Color::setSaturation(float s)
{
    *this = ColorHSV(hue(), s, value());
}

void Color::setValue(float v)
{
    *this = ColorHSV(hue(), saturation(), v);
}

Color Color::shiftedHue(float degrees) const
{
    float h, s, v;
    toHSV(h, s, v);
    return ColorHSV(h + degrees, s, v);
}

Color Color::shiftedSaturation(float delta) const
{
    float h, s, v;
    toHSV(h, s, v);
    return ColorHSV(h, std::clamp(s + delta, 0.0f, 1.0f), v);
}

Color Color::shiftedValue(float delta) const
{
    float h, s, v;
    toHSV(h, s, v);
    return ColorHSV(h, s, std::clamp(v + delta, 0.0f, 1.0f));
}

Color Color::normalized() const
{
    const float R = toFloat(r), G = toFloat(g), B = toFloat(b);
    const float length2 = R * R + G * G + B * B;
    if (length2 == 0.0f)
        return Color();
    const float length = std::sqrt(length2);
    return Color(R / length, G / length, B / length);
}

Color Color::operator*(const Color& o) const
{
    return combine(*this, o, times);
}
Color Color::operator/(const Color& o) const
{
    return combine(*this, o, over);
}
Color Color::operator+(const Color& o) const
{
    return combine(*this, o, plus);
}
Color Color::operator-(const Color& o) const
{
    return combine(*this, o, minus);
}
Color Color::operator*(float f) const
{
    return combine(*this, f, times);
}
Color Color::operator/(float f) const
{
    return combine(*this, f, over);
}
Color Color::operator+(float f) const
{
    return combine(*this, f, plus);
}
Color Color::operator-(float f) const
{
    return combine(*this, f, minus);
}
Color& Color::operator*=(const Color& o)
{
    return *this = *this * o;
}
Color& Color::operator/=(const Color& o)
{
    return *this = *this / o;
}
Color& Color::operator+=(const Color& o)
{
    return *this = *this + o;
}
Color& Color::operator-=(const Color& o)
{
    return *this = *this - o;
}
Color& Color::operator*=(float f)
{
    return *this = *this * f;
}
Color& Color::operator/=(float f)
{
    return *this = *this / f;
}
Color& Color::operator+=(float f)
{
    return *this = *this + f;
}
Color& Color::operator-=(float f)
{
    return *this = *this - f;
}

bool Color::operator==(const Color& o) const
{
    return toInt() == o.toInt();
}

bool Color::operator!=(const Color& o) const
{
    return !(*this == o);
}

bool Color::operator<(const Color& o) const
{
    return static_cast<int32_t>(toInt()) < static_cast<int32_t>(o.toInt());
}

bool Color::operator>(const Color& o) const
{
    return o < *this;
}

Color ColorHSV(float h, float s, float v)
{
    // Infinite or NaN hues have no direction on the wheel: black. Finite ones
    // are reduced exactly first, so huge values neither loop nor overflow.
    if (!std::isfinite(h))
        return Color();
    h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    const int degrees = static_cast<int>(h) % 360;
    const float x = static_cast<float>(degrees) / 360.0f * 6.0f;
    const int sector = static_cast<int>(x);
    const float f = x - static_cast<float>(sector);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    switch (sector)
    {
    case 0:
        return Color(v, t, p);
    case 1:
        return Color(q, v, p);
    case 2:
        return Color(p, v, t);
    case 3:
        return Color(p, q, v);
    case 4:
        return Color(t, p, v);
    default:
        return Color(v, p, q);
    }
}

Color ColorARGB(float a, float r, float g, float b)
{
    return Color(a, r, g, b);
}

IOutDataStream& operator<<(IOutDataStream& out, const Color& c)
{
    return out << c.toInt();
}

IInDataStream& operator>>(IInDataStream& in, Color& c)
{
    uint32_t argb = 0;
    in >> argb;
    c = Color(argb);
    return in;
}

std::ostream& operator<<(std::ostream& os, const Color& c)
{
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss << "(a: " << int(c.a) << " r: " << int(c.r) << " g: " << int(c.g) << " b: " << int(c.b) << ")";
    return os << ss.str();
}

namespace ut
{

std::string toString(const Color& c)
{
    std::ostringstream ss;
    ss << c;
    return ss.str();
}

} // namespace ut
