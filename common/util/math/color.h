#pragma once

#include <glm/fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

class IInDataStream;
class IOutDataStream;

// A colour of four bytes, stored a, r, g, b; packed 0xAARRGGBB. Conversions
// from floats (0..1) round to the nearest step and clamp, NaN giving 255.
// Hue is in degrees 0 <= h < 360, saturation and value in 0..1.
class Color
{
public:
    // Opaque black.
    Color() = default;
    explicit Color(uint32_t argb);
    // Each channel keeps its low 8 bits (256 becomes 0).
    Color(int a, int r, int g, int b);
    Color(int r, int g, int b);
    Color(float a, float r, float g, float b);
    Color(float r, float g, float b);
    explicit Color(const glm::vec3& rgb);
    // x, y, z, w as r, g, b, a.
    explicit Color(const glm::vec4& rgba);

    uint32_t toInt() const;
    glm::vec3 toVec3() const;
    // (r, g, b, a): alpha last.
    glm::vec4 toVec4() const;

    float hue() const;
    float saturation() const;
    float value() const;
    void toHSV(float& hue, float& saturation, float& value) const;

    void setA(float x);
    void setR(float x);
    void setG(float x);
    void setB(float x);
    // The HSV edits work in whole degrees and make the colour opaque; a
    // non-finite hue gives black.
    void setHue(float degrees);
    void setSaturation(float saturation);
    void setValue(float value);
    Color shiftedHue(float degrees) const;
    // Saturation or value moved by delta and clamped to 0..1.
    Color shiftedSaturation(float delta) const;
    Color shiftedValue(float delta) const;
    // r, g, b scaled to a unit vector, opaque; black stays black.
    Color normalized() const;

    // Per channel on floats 0..1, alpha included; a float applies to all four.
    Color operator*(const Color& o) const;
    Color operator/(const Color& o) const;
    Color operator+(const Color& o) const;
    Color operator-(const Color& o) const;
    Color operator*(float f) const;
    Color operator/(float f) const;
    Color operator+(float f) const;
    Color operator-(float f) const;
    Color& operator*=(const Color& o);
    Color& operator/=(const Color& o);
    Color& operator+=(const Color& o);
    Color& operator-=(const Color& o);
    Color& operator*=(float f);
    Color& operator/=(float f);
    Color& operator+=(float f);
    Color& operator-=(float f);

    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const;
    // By the packed value taken as a signed 32-bit integer.
    bool operator<(const Color& o) const;
    bool operator>(const Color& o) const;

    uint8_t a = 255;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// Opaque colour of a hue in degrees (any value; non-finite gives black), saturation and value.
Color ColorHSV(float hue, float saturation, float value);
Color ColorARGB(float a, float r, float g, float b);

// The packed value as one little-endian 32-bit value: bytes b, g, r, a.
IOutDataStream& operator<<(IOutDataStream& out, const Color& c);
IInDataStream& operator>>(IInDataStream& in, Color& c);

// "(a: 255 r: 255 g: 0 b: 0)".
std::ostream& operator<<(std::ostream& os, const Color& c);

namespace ut
{
std::string toString(const Color& c);
}
