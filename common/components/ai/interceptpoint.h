#pragma once

#include <glm/vec3.hpp>

// Where a shot fired now from the shooter at shotSpeed meets a target at
// target moving with velocity (relative to the shooter): the target point
// moved by velocity times the earliest positive meeting time. Without a
// positive time, for an infinite shot speed, and when the target outruns the
// shot, the target point itself. A target exactly as fast as the shot is met
// when it comes closer, else aimed at directly.
glm::vec3 calculateInterceptPoint(const glm::vec3& shooter, float shotSpeed, const glm::vec3& target,
                                  const glm::vec3& velocity);
