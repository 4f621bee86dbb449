#include "common/util/motion.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace ut
{

glm::vec3 stoppingPoint(const glm::vec3& p, const glm::vec3& v, float a, float t)
{
    if (glm::dot(p, p) > 156250000.0f)
        return p;
    const float speed = glm::length(v);
    const float m = speed / 0.9f;
    if (m == 0.0f)
        return p;
    const float brakingDistance = a > 0.0f ? m * m / (2.0f * a) : 0.0f;
    const glm::vec3 heading = glm::dot(v, v) == 0.0f ? glm::vec3(0.0f) : v / speed;
    return p + v * t + heading * brakingDistance;
}

float reachableSpeed(float x, float y, float u)
{
    // Braking (a negative product) can outrun the start speed; the craft then
    // stops before the distance, which is speed 0, not NaN.
    const float radicand = 2.0f * x * y + u * u;
    return radicand > 0.0f ? std::sqrt(radicand) : 0.0f;
}

float speedChangeDistance(float v, float a, float u)
{
    if (a > 0.0f)
        return (v * v - u * u) / (2.0f * a);
    return 0.0f;
}

float turnTime(float alpha, float beta, const glm::vec3& d1, const glm::vec3& d2)
{
    if (alpha == 0.0f || beta == 0.0f)
        return 0.0f;
    const float c = glm::dot(d1, d2);
    float theta;
    if (c <= -1.0f)
        theta = 3.1415927f;
    else if (c >= 1.0f)
        theta = 0.0f;
    else
        theta = std::acos(c);
    const float t1 = std::sqrt(theta * beta / (alpha + beta) * 2.0f / alpha);
    return alpha * t1 / beta + t1;
}

} // namespace ut
