#include "common/util/motion.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Motion, StoppingPointDriftsThenBrakesAlongTheVelocity)
{
    const glm::vec3 origin(0.0f);
    // m = 9 / 0.9 = 10, braking distance 10^2 / (2 * 50) = 1, drift 9 * 2.
    const glm::vec3 stop = ut::stoppingPoint(origin, glm::vec3(9, 0, 0), 50.0f, 2.0f);
    EXPECT_NEAR(stop.x, 19.0f, 1e-4f);
    EXPECT_EQ(stop.y, 0.0f);
    EXPECT_EQ(stop.z, 0.0f);

    // Without deceleration there is no braking distance, only the drift.
    const glm::vec3 drift = ut::stoppingPoint(glm::vec3(1, 2, 3), glm::vec3(0, 0, -4), 0.0f, 5.0f);
    EXPECT_EQ(drift, glm::vec3(1, 2, -17));
}

TEST(Motion, StoppingPointKeepsFarAwayOrRestingPoints)
{
    const glm::vec3 far(12501.0f, 0.0f, 0.0f);
    EXPECT_EQ(ut::stoppingPoint(far, glm::vec3(100, 0, 0), 10.0f, 2.0f), far);
    const glm::vec3 near(0.0f, 12499.0f, 0.0f);
    EXPECT_NE(ut::stoppingPoint(near, glm::vec3(100, 0, 0), 10.0f, 2.0f), near);
    const glm::vec3 p(3, 4, 5);
    EXPECT_EQ(ut::stoppingPoint(p, glm::vec3(0.0f), 10.0f, 2.0f), p);
}

TEST(Motion, ReachableSpeedNeverGoesNegativeOrNaN)
{
    EXPECT_FLOAT_EQ(ut::reachableSpeed(2.0f, 4.0f, 3.0f), 5.0f);
    EXPECT_FLOAT_EQ(ut::reachableSpeed(4.0f, 2.0f, 3.0f), 5.0f);
    // Braking harder than the start speed allows: the craft stops on the way.
    EXPECT_EQ(ut::reachableSpeed(-10.0f, 100.0f, 3.0f), 0.0f);
}

TEST(Motion, SpeedChangeDistanceNeedsPositiveAcceleration)
{
    EXPECT_FLOAT_EQ(ut::speedChangeDistance(10.0f, 5.0f, 0.0f), 10.0f);
    EXPECT_FLOAT_EQ(ut::speedChangeDistance(0.0f, 5.0f, 10.0f), -10.0f);
    EXPECT_EQ(ut::speedChangeDistance(10.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(ut::speedChangeDistance(10.0f, -1.0f, 0.0f), 0.0f);
}

TEST(Motion, TurnTimeAcceleratesThenBrakes)
{
    const glm::vec3 x(1, 0, 0);
    EXPECT_EQ(ut::turnTime(1.0f, 1.0f, x, x), 0.0f);
    EXPECT_NEAR(ut::turnTime(1.0f, 1.0f, x, -x), 2.0f * std::sqrt(3.1415927f), 1e-5f);
    EXPECT_EQ(ut::turnTime(0.0f, 1.0f, x, -x), 0.0f);
    EXPECT_EQ(ut::turnTime(1.0f, 0.0f, x, -x), 0.0f);
    // A quarter turn with twice the braking: t1 = sqrt(pi/2 * 2/3 * 2), total 1.5 * t1.
    const float t1 = std::sqrt(std::acos(0.0f) * 2.0f / 3.0f * 2.0f);
    EXPECT_NEAR(ut::turnTime(1.0f, 2.0f, x, glm::vec3(0, 1, 0)), 1.5f * t1, 1e-5f);
}
