#pragma once

#include <glm/vec3.hpp>

// Closed-form estimates of uniformly accelerated motion for steering. Units are
// the caller's (the game uses metres, seconds and radians).
namespace ut
{

// Where a craft at p with velocity v comes to rest after drifting for t and then
// braking with deceleration a; p itself when it lies beyond 12,500 from the origin
// or does not move.
glm::vec3 stoppingPoint(const glm::vec3& p, const glm::vec3& v, float a, float t);

// The speed after accelerating from u over a distance: sqrt(2xy + u^2) with x and
// y the acceleration and the distance in either order; 0 when that is negative.
float reachableSpeed(float x, float y, float u);

// The distance needed to change speed from u to v with acceleration a; 0 for a <= 0.
float speedChangeDistance(float v, float a, float u);

// The shortest time to turn from unit direction d1 to unit direction d2 from rest
// to rest, accelerating with alpha, then decelerating with beta; 0 when either is 0.
float turnTime(float alpha, float beta, const glm::vec3& d1, const glm::vec3& d2);

} // namespace ut
