#include "common/util/math/ray.h"

#include <glm/geometric.hpp>

#include <cmath>

Ray::Ray(const glm::vec3& origin, const glm::vec3& direction) : origin(origin), direction(direction)
{
    updateInverse();
}

void Ray::updateInverse()
{
    for (int i = 0; i < 3; ++i)
    {
        invDirection[i] = 1.0f / direction[i];
        sign[i] = invDirection[i] < 0.0f ? 1 : 0;
    }
}

glm::vec3 Ray::closestPoint(const glm::vec3& p) const
{
    float t;
    return closestPoint(p, t);
}

glm::vec3 Ray::closestPoint(const glm::vec3& p, float& t) const
{
    t = glm::dot(p - origin, direction) / glm::dot(direction, direction);
    return origin + t * direction;
}

float Ray::distanceToPoint(const glm::vec3& p) const
{
    return std::sqrt(distanceToPoint2(p));
}

float Ray::distanceToPoint2(const glm::vec3& p) const
{
    const glm::vec3 d = closestPoint(p) - p;
    return glm::dot(d, d);
}

void Ray::findClosestPoints(const Ray& other, glm::vec3& onThis, glm::vec3& onOther) const
{
    const glm::vec3 w = origin - other.origin;
    const float a = glm::dot(direction, direction);
    const float b = glm::dot(direction, other.direction);
    const float e = glm::dot(other.direction, other.direction);
    const float f = glm::dot(direction, w);
    const float g = glm::dot(other.direction, w);
    float denominator = a * e - b * b;
    if (denominator == 0.0f)
        denominator = 0.00001f;
    const float s = (b * g - e * f) / denominator;
    const float u = (a * g - b * f) / denominator;
    onThis = origin + s * direction;
    onOther = other.origin + u * other.direction;
}

RaySegment::RaySegment(const glm::vec3& origin, const glm::vec3& direction, float length)
    : Ray(origin, direction), length(length), invLength(1.0f / length)
{
}

RaySegment::RaySegment(const Ray& ray, float length)
    : Ray(ray), length(length), invLength(1.0f / length), carriedThickness(ray.thickness)
{
}

RaySegment::RaySegment(const Ray& ray) : carriedThickness(ray.thickness)
{
    origin = ray.origin;
    const float length2 = glm::dot(ray.direction, ray.direction);
    if (length2 == 0.0f)
    {
        direction = glm::vec3(0.0f);
        invDirection = glm::vec3(std::numeric_limits<float>::infinity());
        sign[0] = sign[1] = sign[2] = 0;
        length = 0.0f;
        invLength = std::numeric_limits<float>::infinity();
        return;
    }
    length = std::sqrt(length2);
    direction = ray.direction / length;
    updateInverse();
    invLength = 1.0f / length;
}

RaySegment::RaySegment(const glm::vec3& origin, const glm::vec3& vector) : RaySegment(Ray(origin, vector))
{
}

Ray RaySegment::toRay() const
{
    Ray ray(origin, direction * length);
    ray.thickness = carriedThickness;
    return ray;
}
