#include "common/entity/entityposition.h"

#include "common/data/datastream.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <stdexcept>

namespace
{

bool isFinite(const glm::dvec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

glm::quat quaternionFromRotation(const Matrix& matrix)
{
    const glm::mat4& m = matrix;
    const float candidates[4] = {
        m[0][0] + m[1][1] + m[2][2], // w
        m[0][0] - m[1][1] - m[2][2], // x
        m[1][1] - m[0][0] - m[2][2], // y
        m[2][2] - m[0][0] - m[1][1], // z
    };
    int biggest = 0;
    for (int i = 1; i < 4; ++i)
        if (candidates[i] > candidates[biggest])
            biggest = i;
    const float value = std::sqrt(candidates[biggest] + 1.0f) * 0.5f;
    auto part = [value](float sum) { return sum * 0.25f / value; };

    glm::quat q;
    switch (biggest)
    {
    case 0:
        q.w = value;
        q.x = part(m[1][2] - m[2][1]);
        q.y = part(m[2][0] - m[0][2]);
        q.z = part(m[0][1] - m[1][0]);
        break;
    case 1:
        q.w = part(m[1][2] - m[2][1]);
        q.x = value;
        q.y = part(m[0][1] + m[1][0]);
        q.z = part(m[2][0] + m[0][2]);
        break;
    case 2:
        q.w = part(m[2][0] - m[0][2]);
        q.x = part(m[0][1] + m[1][0]);
        q.y = value;
        q.z = part(m[1][2] + m[2][1]);
        break;
    default:
        q.w = part(m[0][1] - m[1][0]);
        q.x = part(m[2][0] + m[0][2]);
        q.y = part(m[1][2] + m[2][1]);
        q.z = value;
        break;
    }
    return q;
}

EntityPosition::EntityPosition(const glm::dvec3& translation, const Matrix& rotation)
    : translation(translation), look(rotation.getLook()), right(rotation.getRight()), up(rotation.getUp())
{
    rebuildMatrix();
}

EntityPosition::EntityPosition(const glm::dvec3& translation, const glm::vec3& pivot, const glm::vec3& look,
                               const glm::vec3& right, const glm::vec3& up)
    : translation(translation), pivot(pivot), look(look), right(right), up(up)
{
    rebuildMatrix();
}

void EntityPosition::setTranslation(const glm::dvec3& value)
{
    translation = value;
    rebuildMatrix();
}

void EntityPosition::setTranslation(const glm::vec3& value)
{
    setTranslation(glm::dvec3(value));
}

void EntityPosition::setPivot(const glm::vec3& value)
{
    auto rotate = [this](const glm::vec3& p) { return glm::dvec3(right * p.x + up * p.y + look * p.z); };
    translation -= rotate(pivot);
    pivot = value;
    translation += rotate(pivot);
    rebuildMatrix();
}

void EntityPosition::setRotation(const Matrix& rotation)
{
    look = rotation.getLook();
    right = rotation.getRight();
    up = rotation.getUp();
    rebuildMatrix();
}

void EntityPosition::set(const Matrix& m)
{
    look = m.getLook();
    right = m.getRight();
    up = m.getUp();
    translation = glm::dvec3(m.getPosition());
    matrix = m;
}

void EntityPosition::setLook(const glm::dvec3& value)
{
    setLook(glm::vec3(value));
}

void EntityPosition::setLook(const glm::vec3& value)
{
    look = value;
    rebuildMatrix();
}

void EntityPosition::setRight(const glm::dvec3& value)
{
    setRight(glm::vec3(value));
}

void EntityPosition::setRight(const glm::vec3& value)
{
    right = value;
    rebuildMatrix();
}

void EntityPosition::setUp(const glm::dvec3& value)
{
    setUp(glm::vec3(value));
}

void EntityPosition::setUp(const glm::vec3& value)
{
    up = value;
    rebuildMatrix();
}

void EntityPosition::rebuildMatrix()
{
    // Pivot first, then the rotation: M = R·T in column terms.
    glm::mat4 t(1.0f);
    t[3] = glm::vec4(-pivot, 1.0f);
    glm::mat4 r(1.0f);
    r[0] = glm::vec4(right, 0.0f);
    r[1] = glm::vec4(up, 0.0f);
    r[2] = glm::vec4(look, 0.0f);
    glm::mat4 m = r * t;
    m[3].x += float(translation.x);
    m[3].y += float(translation.y);
    m[3].z += float(translation.z);
    matrix = Matrix(m);
}

Matrix EntityPosition::getRotation() const
{
    Matrix rotation;
    rotation.setRight(right);
    rotation.setUp(up);
    rotation.setLook(look);
    return rotation;
}

glm::dvec3 EntityPosition::transformCoord(const glm::dvec3& p) const
{
    return glm::dvec3(matrix.transformCoord(glm::vec3(p)));
}

glm::dvec3 EntityPosition::transformNormal(const glm::dvec3& d) const
{
    return glm::dvec3(matrix.transformNormal(glm::vec3(d)));
}

void EntityPosition::serialize(IOutDataStream& out) const
{
    out.requireWritable(52);
    out << translation << quaternionFromRotation(matrix) << pivot;
}

void EntityPosition::deserialize(IInDataStream& in)
{
    glm::dvec3 readTranslation;
    glm::quat rotation;
    glm::vec3 readPivot;
    in.requireRemaining(52);
    in >> readTranslation >> rotation >> readPivot;
    if (!isFinite(readTranslation) || !isFinite(readPivot) || !std::isfinite(rotation.x) ||
        !std::isfinite(rotation.y) || !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
        throw std::runtime_error("malformed entity position: non-finite value");

    Matrix axes(rotation);
    translation = readTranslation;
    pivot = readPivot;
    look = axes.getLook();
    up = axes.getUp();
    right = axes.getRight();
    rebuildMatrix();
}
