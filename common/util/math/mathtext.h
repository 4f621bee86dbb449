#pragma once

#include <glm/fwd.hpp>

#include <iosfwd>
#include <string>

class Matrix;
class Rect;

// Readable texts of the math value types: "(x, y[, z[, w]])" for vectors, built
// apart from the caller's stream so that only its width and fill apply; float
// components print with 6 significant digits, double ones with 15. In namespace
// glm so that argument-dependent lookup finds them.
namespace glm
{

std::ostream& operator<<(std::ostream& os, const vec2& v);
std::ostream& operator<<(std::ostream& os, const vec3& v);
std::ostream& operator<<(std::ostream& os, const vec4& v);
std::ostream& operator<<(std::ostream& os, const ivec2& v);
std::ostream& operator<<(std::ostream& os, const ivec3& v);
std::ostream& operator<<(std::ostream& os, const ivec4& v);
std::ostream& operator<<(std::ostream& os, const dvec2& v);
std::ostream& operator<<(std::ostream& os, const dvec3& v);
std::ostream& operator<<(std::ostream& os, const dvec4& v);
// x, y, z, w in storage order.
std::ostream& operator<<(std::ostream& os, const quat& q);

} // namespace glm

// "Rect lower: (x, y), upper: (x, y)".
std::ostream& operator<<(std::ostream& os, const Rect& r);
// Four lines, one per row, each number followed by a blank; the caller's
// precision and flags apply to the numbers.
std::ostream& operator<<(std::ostream& os, const Matrix& m);

namespace ut
{

std::string toString(const glm::vec2& v);
std::string toString(const glm::vec3& v);
std::string toString(const glm::vec4& v);
std::string toString(const glm::ivec2& v);
std::string toString(const glm::ivec3& v);
std::string toString(const glm::ivec4& v);
std::string toString(const glm::dvec2& v);
std::string toString(const glm::dvec3& v);
std::string toString(const glm::dvec4& v);
std::string toString(const glm::quat& q);
std::string toString(const Rect& r);
std::string toString(const Matrix& m);

} // namespace ut
