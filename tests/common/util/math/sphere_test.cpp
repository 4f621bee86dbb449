#include "common/util/math/sphere.h"

#include "common/data/datastream.h"
#include "common/util/math/ray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(Sphere, ContainmentAndOverlapAreStrict)
{
    const Sphere s(glm::vec3(0), 1.0f);
    EXPECT_TRUE(s.contains(glm::vec3(0.5f, 0, 0)));
    EXPECT_FALSE(s.contains(glm::vec3(1, 0, 0)));
    EXPECT_FALSE(s.intersects(Sphere(glm::vec3(2, 0, 0), 1.0f)));
    EXPECT_TRUE(s.intersects(Sphere(glm::vec3(1.9f, 0, 0), 1.0f)));
    EXPECT_EQ(Sphere(glm::dvec3(1.5, 2, 3), 4.0f).center, glm::vec3(1.5f, 2, 3));
    EXPECT_EQ(Sphere().radius, 0.0f);
}

TEST(Sphere, SegmentRayAndLineTestsDifferWhereTheyShould)
{
    const Sphere s(glm::vec3(5, 0, 0), 1.0f);
    struct Case
    {
        const char* what;
        RaySegment segment;
        bool line, segmentHit, halfLine;
    };
    const Case cases[] = {
        {"passes through", RaySegment(glm::vec3(0, 0.5f, 0), glm::vec3(1, 0, 0), 10.0f), true, true, true},
        {"ends before", RaySegment(glm::vec3(0, 0.5f, 0), glm::vec3(1, 0, 0), 3.0f), true, false, true},
        {"behind the origin", RaySegment(glm::vec3(10, 0, 0), glm::vec3(1, 0, 0), 3.0f), true, false, false},
        {"starts inside", RaySegment(glm::vec3(5, 0, 0), glm::vec3(1, 0, 0), 0.1f), true, true, true},
        {"ends inside", RaySegment(glm::vec3(2, 0, 0), glm::vec3(1, 0, 0), 3.0f), true, true, true},
        {"misses", RaySegment(glm::vec3(0, 2, 0), glm::vec3(1, 0, 0), 10.0f), false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(s.intersectsLine(c.segment), c.line) << c.what;
        EXPECT_EQ(s.intersectsSegment(c.segment), c.segmentHit) << c.what;
        EXPECT_EQ(s.intersectsRay(c.segment), c.halfLine) << c.what;
        // The Ray forms with the direction spanning the same segment agree.
        const Ray ray = c.segment.toRay();
        EXPECT_EQ(s.intersectsLine(ray), c.line) << c.what;
        EXPECT_EQ(s.intersectsSegment(ray), c.segmentHit) << c.what;
        EXPECT_EQ(s.intersectsRay(ray), c.halfLine) << c.what;
    }
    EXPECT_FALSE(s.intersectsLine(Ray(glm::vec3(5, 0, 0), glm::vec3(0))));
}

TEST(Sphere, IntersectionPointIsTheNearerCrossing)
{
    const Sphere s(glm::vec3(5, 0, 0), 1.0f);
    glm::vec3 point(-1);
    EXPECT_TRUE(s.intersectionPoint(RaySegment(glm::vec3(0), glm::vec3(1, 0, 0), 1.0f), point));
    EXPECT_EQ(point, glm::vec3(4, 0, 0));
    // From inside, the crossing behind the origin.
    EXPECT_TRUE(s.intersectionPoint(RaySegment(glm::vec3(5, 0, 0), glm::vec3(1, 0, 0), 1.0f), point));
    EXPECT_EQ(point, glm::vec3(4, 0, 0));
    point = glm::vec3(-1);
    EXPECT_FALSE(s.intersectionPoint(RaySegment(glm::vec3(0, 3, 0), glm::vec3(1, 0, 0), 1.0f), point));
    EXPECT_EQ(point, glm::vec3(-1));
}

TEST(Sphere, StreamFormIsFourLittleEndianFloats)
{
    DataStream stream;
    stream << Sphere(glm::vec3(1, 2, 3), 4.0f);
    ASSERT_EQ(stream.size(), 16u);
    const float expected[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(stream.data(), expected, 16), 0);
    Sphere back;
    stream >> back;
    EXPECT_EQ(back.center, glm::vec3(1, 2, 3));
    EXPECT_EQ(back.radius, 4.0f);
    EXPECT_THROW(stream >> back, std::out_of_range);
}
