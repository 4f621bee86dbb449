#include "common/util/math/plane.h"

#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"

#include <glm/geometric.hpp>

#include <cmath>

Plane::Plane(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3)
{
    set(p1, p2, p3);
}

Plane::Plane(const glm::vec3& normal, const glm::vec3& point)
{
    set(normal, point);
}

void Plane::set(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3)
{
    set(glm::cross(p3 - p2, p1 - p2), p2);
}

void Plane::set(const glm::vec3& n, const glm::vec3& p)
{
    normal = ut::safeNormalize(n);
    point = p;
    d = -glm::dot(normal, p);
}

void Plane::setCoefficients(float a, float b, float c, float offset)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    normal = glm::vec3(a, b, c) / length;
    d = offset / length;
}

float Plane::distance(const glm::vec3& x) const
{
    return glm::dot(normal, x) + d;
}

glm::vec3 Plane::project(const glm::vec3& x) const
{
    return x - normal * glm::dot(x - point, normal);
}

bool Plane::intersect(const Ray& ray, glm::vec3& out) const
{
    const float g = glm::dot(point - ray.origin, normal);
    if (g == 0.0f)
    {
        out = ray.origin;
        return true;
    }
    const float c = glm::dot(normal, ray.direction);
    if (c == 0.0f)
        return false;
    out = ray.origin + ray.direction * (g / c);
    return true;
}

Matrix reflect(const Matrix& m, const Plane& plane)
{
    const float x = plane.normal.x, y = plane.normal.y, z = plane.normal.z, d = plane.d;
    Matrix mirror;
    mirror[0] = glm::vec4(1.0f - 2.0f * x * x, -2.0f * x * y, -2.0f * x * z, 0.0f);
    mirror[1] = glm::vec4(-2.0f * x * y, 1.0f - 2.0f * y * y, -2.0f * y * z, 0.0f);
    mirror[2] = glm::vec4(-2.0f * x * z, -2.0f * y * z, 1.0f - 2.0f * z * z, 0.0f);
    mirror[3] = glm::vec4(-2.0f * d * x, -2.0f * d * y, -2.0f * d * z, 1.0f);
    return m * mirror;
}
