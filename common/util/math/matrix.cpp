#include "common/util/math/matrix.h"

#include <cmath>

namespace
{

float dot3(const glm::vec3& a, const glm::vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// v multiplied by 1 / sqrt(|v|²): a zero vector gives NaN.
glm::vec3 normalizeUnchecked(const glm::vec3& v)
{
    return v * (1.0f / std::sqrt(dot3(v, v)));
}

using detail::rowTimes;

Matrix fromRows(const glm::vec4& r0, const glm::vec4& r1, const glm::vec4& r2, const glm::vec4& r3)
{
    return Matrix(glm::mat4(r0, r1, r2, r3));
}

Matrix rotationRows(const glm::vec3& right, const glm::vec3& up, const glm::vec3& look)
{
    return fromRows(glm::vec4(right, 0.0f), glm::vec4(up, 0.0f), glm::vec4(look, 0.0f),
                    glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace

Matrix::Matrix(const glm::quat& q) : glm::mat4(1.0f)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    (*this)[0] = glm::vec4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f);
    (*this)[1] = glm::vec4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f);
    (*this)[2] = glm::vec4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f);
    (*this)[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

glm::vec3 Matrix::transformCoord(const glm::vec3& p) const
{
    const Matrix& m = *this;
    return glm::vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]);
}

glm::vec3 Matrix::transformNormal(const glm::vec3& v) const
{
    return glm::vec3(transform(v));
}

glm::vec4 Matrix::transform(const glm::vec3& v) const
{
    // The 0·R3 term is a real product so that a non-finite position shows.
    return rowTimes(glm::vec4(v, 0.0f), *this);
}

Matrix Matrix::getInverse() const
{
    const Matrix& m = *this;
    const glm::vec3 p = getPosition();
    const glm::vec3 r0 = getRight(), r1 = getUp(), r2 = getLook();
    const float w = m[3].w;
    return fromRows(glm::vec4(m[0].x, m[1].x, m[2].x, 0.0f), glm::vec4(m[0].y, m[1].y, m[2].y, 0.0f),
                    glm::vec4(m[0].z, m[1].z, m[2].z, 0.0f),
                    glm::vec4(-dot3(r0, p) + m[0].w * w, -dot3(r1, p) + m[1].w * w, -dot3(r2, p) + m[2].w * w, w));
}

Matrix& Matrix::operator*=(const Matrix& b)
{
    *this = *this * b;
    return *this;
}

Matrix translate(const glm::vec3& v)
{
    Matrix t;
    t[3] = glm::vec4(v, 1.0f);
    return t;
}

Matrix translate(const Matrix& m, const glm::vec3& v)
{
    return m * translate(v);
}

Matrix rotate(float angle, const glm::vec3& axis)
{
    const glm::vec3 n = normalizeUnchecked(axis);
    const float x = n.x, y = n.y, z = n.z;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return fromRows(glm::vec4(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0.0f),
                    glm::vec4(t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0.0f),
                    glm::vec4(t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0.0f),
                    glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

Matrix rotate(const Matrix& m, float angle, const glm::vec3& axis)
{
    return m * rotate(angle, axis);
}

Matrix rotate(const Matrix& m, float yaw, float pitch, float roll)
{
    return m * rotate(roll, glm::vec3(0, 0, 1)) * rotate(pitch, glm::vec3(1, 0, 0)) * rotate(yaw, glm::vec3(0, 1, 0));
}

Matrix scale(const glm::vec3& s)
{
    Matrix m;
    m[0].x = s.x;
    m[1].y = s.y;
    m[2].z = s.z;
    return m;
}

Matrix scale(const Matrix& m, const glm::vec3& s)
{
    return m * scale(s);
}

Matrix MatrixLookUp(const glm::vec3& look, const glm::vec3& up)
{
    const glm::vec3 side = glm::cross(up, look);
    return rotationRows(ut::safeNormalize(side), ut::safeNormalize(glm::cross(look, side)), ut::safeNormalize(look));
}

Matrix MatrixLookUpRight(const glm::vec3& look, const glm::vec3& up, const glm::vec3& right)
{
    return rotationRows(ut::safeNormalize(right), ut::safeNormalize(up), ut::safeNormalize(look));
}

Matrix MatrixLookUpPosition(const glm::vec3& look, const glm::vec3& up, const glm::vec3& position)
{
    Matrix m = MatrixLookUp(look, up);
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

Matrix MatrixRightUp(const glm::vec3& right, const glm::vec3& up)
{
    const glm::vec3 k = glm::cross(right, up);
    return rotationRows(ut::safeNormalize(right), ut::safeNormalize(glm::cross(k, right)), ut::safeNormalize(k));
}

Matrix MatrixYawPitchRoll(float yaw, float pitch, float roll)
{
    const float ch = std::cos(yaw), sh = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cb = std::cos(roll), sb = std::sin(roll);
    return fromRows(glm::vec4(ch * cb + sh * sp * sb, sb * cp, -sh * cb + ch * sp * sb, 0.0f),
                    glm::vec4(-ch * sb + sh * sp * cb, cb * cp, sb * sh + ch * sp * cb, 0.0f),
                    glm::vec4(sh * cp, -sp, ch * cp, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

Matrix lookAt(const glm::vec3& eye, const glm::vec3& center, const glm::vec3& up)
{
    const glm::vec3 f = normalizeUnchecked(center - eye);
    const glm::vec3 s = normalizeUnchecked(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    return fromRows(glm::vec4(s.x, u.x, -f.x, 0.0f), glm::vec4(s.y, u.y, -f.y, 0.0f), glm::vec4(s.z, u.z, -f.z, 0.0f),
                    glm::vec4(-dot3(s, eye), -dot3(u, eye), dot3(f, eye), 1.0f));
}

Matrix perspective(float fovy, float aspect, float zNear, float zFar)
{
    const float t = std::tan(fovy / 2.0f);
    return fromRows(glm::vec4(1.0f / (aspect * t), 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 1.0f / t, 0.0f, 0.0f),
                    glm::vec4(0.0f, 0.0f, -(zFar + zNear) / (zFar - zNear), -1.0f),
                    glm::vec4(0.0f, 0.0f, -(2.0f * zFar * zNear) / (zFar - zNear), 0.0f));
}

glm::vec3 project(const glm::vec3& world, const Matrix& modelView, const Matrix& projection, const glm::vec4& viewport)
{
    const glm::vec4 q = rowTimes(rowTimes(glm::vec4(world, 1.0f), modelView), projection);
    const glm::vec3 ndc = glm::vec3(q) / q.w;
    const float x = viewport.x, y = viewport.y, width = viewport.z, height = viewport.w;
    return glm::vec3((ndc.x * 0.5f + 0.5f) * width + x, height - (y + (ndc.y * 0.5f + 0.5f) * height),
                     ndc.z * 0.5f + 0.5f);
}

glm::vec3 unProject(const glm::vec3& window, const Matrix& modelView, const Matrix& projection,
                    const glm::vec4& viewport)
{
    const float x = viewport.x, y = viewport.y, width = viewport.z, height = viewport.w;
    const glm::vec4 ndc((window.x - x) / width * 2.0f - 1.0f, ((height - window.y) - y) / height * 2.0f - 1.0f,
                        window.z * 2.0f - 1.0f, 1.0f);
    // Glm's storage holds the transpose, and the transpose of the inverse is
    // the inverse of the transpose, so glm's cofactor inverse serves directly.
    const Matrix inverse(glm::inverse(glm::mat4(modelView * projection)));
    const glm::vec4 q = rowTimes(ndc, inverse);
    return glm::vec3(q) / q.w;
}

namespace ut
{

glm::vec3 safeNormalize(const glm::vec3& v)
{
    const float length2 = dot3(v, v);
    if (length2 == 0.0f)
        return glm::vec3(0.0f);
    return v / std::sqrt(length2);
}

bool equals(float a, float b, float epsilon)
{
    return epsilon >= std::abs(a - b);
}

bool equals(double a, double b, double epsilon)
{
    return epsilon >= std::abs(a - b);
}

namespace
{

template <typename V, typename T>
bool equalComponents(const V& a, const V& b, T epsilon)
{
    for (int i = 0; i < V::length(); ++i)
        if (!(epsilon >= std::abs(a[i] - b[i])))
            return false;
    return true;
}

float roundComponent(float x, int decimals)
{
    float scale = 1.0f;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0f;
    float y = x * scale;
    y = y > 0.0f ? std::floor(y + 0.5f) : std::ceil(y - 0.5f);
    const float result = y / scale;
    return result == 0.0f ? 0.0f : result;
}

template <typename V>
V roundComponents(V v, int decimals)
{
    for (int i = 0; i < V::length(); ++i)
        v[i] = roundComponent(v[i], decimals);
    return v;
}

} // namespace

bool equals(const glm::vec2& a, const glm::vec2& b, float epsilon)
{
    return equalComponents(a, b, epsilon);
}
bool equals(const glm::vec3& a, const glm::vec3& b, float epsilon)
{
    return equalComponents(a, b, epsilon);
}
bool equals(const glm::vec4& a, const glm::vec4& b, float epsilon)
{
    return equalComponents(a, b, epsilon);
}
bool equals(const glm::dvec2& a, const glm::dvec2& b, double epsilon)
{
    return equalComponents(a, b, epsilon);
}
bool equals(const glm::dvec3& a, const glm::dvec3& b, double epsilon)
{
    return equalComponents(a, b, epsilon);
}
bool equals(const glm::dvec4& a, const glm::dvec4& b, double epsilon)
{
    return equalComponents(a, b, epsilon);
}

glm::vec2 roundToDecimals(const glm::vec2& v, int decimals)
{
    return roundComponents(v, decimals);
}
glm::vec3 roundToDecimals(const glm::vec3& v, int decimals)
{
    return roundComponents(v, decimals);
}
glm::vec4 roundToDecimals(const glm::vec4& v, int decimals)
{
    return roundComponents(v, decimals);
}

} // namespace ut
