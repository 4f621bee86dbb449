#include "common/util/math/mathtext.h"

#include "common/util/math/matrix.h"
#include "common/util/math/rect.h"

#include <glm/gtc/quaternion.hpp>

#include <locale>
#include <ostream>
#include <sstream>

namespace
{

double widen(float x)
{
    return x;
}
double widen(double x)
{
    return x;
}
int widen(int x)
{
    return x;
}

template <typename V>
std::string vectorText(const V& v, int precision)
{
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss.precision(precision);
    ss << "(";
    for (int i = 0; i < V::length(); ++i)
        ss << (i ? ", " : "") << widen(v[i]);
    ss << ")";
    return ss.str();
}

template <typename T>
std::string viaStream(const T& value)
{
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss << value;
    return ss.str();
}

} // namespace

namespace glm
{

std::ostream& operator<<(std::ostream& os, const vec2& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const vec3& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const vec4& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const ivec2& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const ivec3& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const ivec4& v)
{
    return os << vectorText(v, 6);
}
std::ostream& operator<<(std::ostream& os, const dvec2& v)
{
    return os << vectorText(v, 15);
}
std::ostream& operator<<(std::ostream& os, const dvec3& v)
{
    return os << vectorText(v, 15);
}
std::ostream& operator<<(std::ostream& os, const dvec4& v)
{
    return os << vectorText(v, 15);
}

std::ostream& operator<<(std::ostream& os, const quat& q)
{
    return os << vectorText(vec4(q.x, q.y, q.z, q.w), 6);
}

} // namespace glm

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "Rect lower: " + vectorText(r.lower, 6) + ", upper: " + vectorText(r.upper, 6);
}

std::ostream& operator<<(std::ostream& os, const Matrix& m)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int i = 0; i < 4; ++i)
            os << static_cast<double>(m[row][i]) << " ";
        os << std::endl;
    }
    return os;
}

namespace ut
{

std::string toString(const glm::vec2& v)
{
    return viaStream(v);
}
std::string toString(const glm::vec3& v)
{
    return viaStream(v);
}
std::string toString(const glm::vec4& v)
{
    return viaStream(v);
}
std::string toString(const glm::ivec2& v)
{
    return viaStream(v);
}
std::string toString(const glm::ivec3& v)
{
    return viaStream(v);
}
std::string toString(const glm::ivec4& v)
{
    return viaStream(v);
}
std::string toString(const glm::dvec2& v)
{
    return viaStream(v);
}
std::string toString(const glm::dvec3& v)
{
    return viaStream(v);
}
std::string toString(const glm::dvec4& v)
{
    return viaStream(v);
}
std::string toString(const glm::quat& q)
{
    return viaStream(q);
}
std::string toString(const Rect& r)
{
    return viaStream(r);
}
std::string toString(const Matrix& m)
{
    return viaStream(m);
}

} // namespace ut
