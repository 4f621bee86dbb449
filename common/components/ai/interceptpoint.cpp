#include "common/components/ai/interceptpoint.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

glm::vec3 calculateInterceptPoint(const glm::vec3& shooter, float shotSpeed, const glm::vec3& target,
                                  const glm::vec3& velocity)
{
    const glm::vec3 d = target - shooter;
    const float a = glm::dot(velocity, velocity) - shotSpeed * shotSpeed;
    const float b = 2.0f * glm::dot(velocity, d);
    const float c = glm::dot(d, d);
    if (a == 0.0f)
    {
        // The quadratic term vanishes: b t + c = 0 has a positive root only
        // while the target closes in.
        return b < 0.0f ? target + velocity * (-c / b) : target;
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return target;
    const float root = std::sqrt(discriminant);
    const float t1 = (root - b) / (2.0f * a);
    const float t2 = (-b - root) / (2.0f * a);
    float t = 0.0f;
    if (t1 > 0.0f)
        t = t2 > 0.0f ? std::min(t1, t2) : t1;
    else if (t2 > 0.0f)
        t = t2;
    else
        return target;
    return target + velocity * t;
}
