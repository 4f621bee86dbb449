#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The 4x4 float transform of the game, kept in glm's storage but read as four
// rows: R0 right, R1 up, R2 look, R3 position (glm's column m[i] is row Ri).
// A point is x·right + y·up + z·look + position, and a·b applies a, then b.
// Glm's own matrix functions therefore see the transpose of this matrix.
class Matrix : public glm::mat4
{
public:
    Matrix() : glm::mat4(1.0f) {}
    Matrix(const glm::mat4& m) : glm::mat4(m) {}
    // The rotation of a unit quaternion (not normalised first), no translation.
    explicit Matrix(const glm::quat& q);

    glm::vec3 getRight() const { return glm::vec3((*this)[0]); }
    glm::vec3 getUp() const { return glm::vec3((*this)[1]); }
    glm::vec3 getLook() const { return glm::vec3((*this)[2]); }
    glm::vec3 getPosition() const { return glm::vec3((*this)[3]); }

    // The setters write x, y and z of their row and keep its w.
    void setRight(const glm::vec3& v) { setRow(0, v); }
    void setUp(const glm::vec3& v) { setRow(1, v); }
    void setLook(const glm::vec3& v) { setRow(2, v); }
    void setPosition(const glm::vec3& v) { setRow(3, v); }

    // p.x·R0 + p.y·R1 + p.z·R2 + R3; w is neither used nor divided by.
    glm::vec3 transformCoord(const glm::vec3& p) const;
    // v.x·R0 + v.y·R1 + v.z·R2 + 0·R3 (a non-finite position makes it NaN).
    glm::vec3 transformNormal(const glm::vec3& v) const;
    // As transformNormal, all four components.
    glm::vec4 transform(const glm::vec3& v) const;

    // Inverse of a rotation plus translation; scaling or shear is not detected.
    Matrix getInverse() const;

    // This becomes this·b (this first, then b).
    Matrix& operator*=(const Matrix& b);

private:
    void setRow(int i, const glm::vec3& v)
    {
        (*this)[i].x = v.x;
        (*this)[i].y = v.y;
        (*this)[i].z = v.z;
    }
};

namespace detail
{
// A four-component row times the matrix: q.x·R0 + q.y·R1 + q.z·R2 + q.w·R3.
inline glm::vec4 rowTimes(const glm::vec4& q, const glm::mat4& m)
{
    return m[0] * q.x + m[1] * q.y + m[2] * q.z + m[3] * q.w;
}
} // namespace detail

// a·b: first a, then b. Inline: it lies on the path of every entity update.
inline Matrix operator*(const Matrix& a, const Matrix& b)
{
    return Matrix(glm::mat4(detail::rowTimes(a[0], b), detail::rowTimes(a[1], b), detail::rowTimes(a[2], b),
                            detail::rowTimes(a[3], b)));
}

// Builders; angles in radians, positive turns counter-clockwise about the axis.
// The forms taking a matrix m apply the new transform after m.
Matrix translate(const Matrix& m, const glm::vec3& v);
Matrix translate(const glm::vec3& v);
// The axis is normalised without a test: a zero axis gives NaN entries.
Matrix rotate(const Matrix& m, float angle, const glm::vec3& axis);
Matrix rotate(float angle, const glm::vec3& axis);
// m, then roll about +Z, pitch about +X, yaw about +Y.
Matrix rotate(const Matrix& m, float yaw, float pitch, float roll);
Matrix scale(const Matrix& m, const glm::vec3& s);
Matrix scale(const glm::vec3& s);

// Rotation whose look axis is look; up only chooses the plane.
Matrix MatrixLookUp(const glm::vec3& look, const glm::vec3& up);
// Rows from the three axes, each normalised, not made orthogonal.
Matrix MatrixLookUpRight(const glm::vec3& look, const glm::vec3& up, const glm::vec3& right);
Matrix MatrixLookUpPosition(const glm::vec3& look, const glm::vec3& up, const glm::vec3& position);
// Rotation whose right axis is right; up only chooses the plane.
Matrix MatrixRightUp(const glm::vec3& right, const glm::vec3& up);
// Roll about Z first, then pitch about X, then yaw about Y.
Matrix MatrixYawPitchRoll(float yaw, float pitch, float roll);
// Right-handed view matrix; the camera looks along -Z of view space.
Matrix lookAt(const glm::vec3& eye, const glm::vec3& center, const glm::vec3& up);
// Perspective projection, fovy in radians, depth mapped to -1..1.
Matrix perspective(float fovy, float aspect, float zNear, float zFar);

// World point to window coordinates; viewport (x, y, width, height) in pixels,
// window y counted from the top edge.
glm::vec3 project(const glm::vec3& world, const Matrix& modelView, const Matrix& projection, const glm::vec4& viewport);
// Window coordinates back to the world point; a singular product gives non-finite values.
glm::vec3 unProject(const glm::vec3& window, const Matrix& modelView, const Matrix& projection,
                    const glm::vec4& viewport);

namespace ut
{

// v / |v|, or the zero vector when the squared length is exactly 0 (NaN counts as non-zero).
glm::vec3 safeNormalize(const glm::vec3& v);

// True when epsilon >= |a - b| for every component (inclusive; NaN gives false).
bool equals(float a, float b, float epsilon);
bool equals(double a, double b, double epsilon);
bool equals(const glm::vec2& a, const glm::vec2& b, float epsilon);
bool equals(const glm::vec3& a, const glm::vec3& b, float epsilon);
bool equals(const glm::vec4& a, const glm::vec4& b, float epsilon);
bool equals(const glm::dvec2& a, const glm::dvec2& b, double epsilon);
bool equals(const glm::dvec3& a, const glm::dvec3& b, double epsilon);
bool equals(const glm::dvec4& a, const glm::dvec4& b, double epsilon);

// Every component rounded to that many decimal places (0 or more), halves away from zero.
glm::vec2 roundToDecimals(const glm::vec2& v, int decimals);
glm::vec3 roundToDecimals(const glm::vec3& v, int decimals);
glm::vec4 roundToDecimals(const glm::vec4& v, int decimals);

} // namespace ut
