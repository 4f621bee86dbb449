#include "common/components/ai/interceptpoint.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST(InterceptPoint, LeadsACrossingTarget)
{
    const glm::vec3 point =
        calculateInterceptPoint(glm::vec3(0.0f), 100.0f, glm::vec3(100.0f, 0.0f, 0.0f), glm::vec3(0.0f, 10.0f, 0.0f));
    expectNear(point, glm::vec3(100.0f, 10.05f, 0.0f));
}

TEST(InterceptPoint, AimsAtTheTargetWithoutAMeetingTime)
{
    const glm::vec3 target(100.0f, 0.0f, 0.0f);
    const float infinite = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float speed;
        glm::vec3 velocity;
    };
    const Case cases[] = {
        {"at rest", 50.0f, glm::vec3(0.0f)},
        {"infinite shot speed", infinite, glm::vec3(0.0f, 10.0f, 0.0f)},
        {"outruns the shot", 10.0f, glm::vec3(50.0f, 0.0f, 0.0f)},
        {"as fast as the shot, moving away", 100.0f, glm::vec3(100.0f, 0.0f, 0.0f)},
        {"as fast as the shot, crossing", 100.0f, glm::vec3(0.0f, 100.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectNear(calculateInterceptPoint(glm::vec3(0.0f), c.speed, target, c.velocity), target);
    }
}

TEST(InterceptPoint, MeetsATargetAsFastAsTheShotComingCloser)
{
    // |v| = shot speed: b t + c = 0 gives t = 10000 / 20000.
    const glm::vec3 point = calculateInterceptPoint(glm::vec3(0.0f), 100.0f, glm::vec3(100.0f, 0.0f, 0.0f),
                                                    glm::vec3(-100.0f, 0.0f, 0.0f));
    expectNear(point, glm::vec3(50.0f, 0.0f, 0.0f));
}

} // namespace
