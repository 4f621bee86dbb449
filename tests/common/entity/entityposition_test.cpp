#include "common/entity/entityposition.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{

DataStream written(const EntityPosition& position)
{
    DataStream stream;
    position.serialize(stream);
    return stream;
}

} // namespace

TEST(EntityPosition, DefaultPlacementWritesZerosAndTheUnitQuaternion)
{
    DataStream stream = written(EntityPosition());
    ASSERT_EQ(stream.size(), 52u);
    unsigned char expected[52] = {};
    const float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(expected + 24, quaternion, sizeof(quaternion));
    EXPECT_EQ(std::memcmp(stream.data(), expected, 52), 0);
}

TEST(EntityPosition, MatrixAppliesThePivotBeforeRotationAndTranslation)
{
    EntityPosition position(glm::dvec3(10, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0),
                            glm::vec3(0, 1, 0));
    EXPECT_EQ(position.transformCoord(glm::dvec3(0, 0, 0)), glm::dvec3(9, 0, 0));
    EXPECT_EQ(position.transformCoord(glm::dvec3(1, 0, 0)), glm::dvec3(10, 0, 0));
    EXPECT_EQ(position.transformNormal(glm::dvec3(0, 1, 0)), glm::dvec3(0, 1, 0));

    // Rotated 90 degrees about y: local +x goes to world -z.
    EntityPosition turned(glm::dvec3(0, 5, 0), glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1),
                          glm::vec3(0, 1, 0));
    EXPECT_EQ(turned.transformCoord(glm::dvec3(2, 0, 0)), glm::dvec3(0, 5, -2));
}

TEST(EntityPosition, SetPivotKeepsTheWorldMapping)
{
    EntityPosition position;
    position.setPivot(glm::vec3(1, 0, 0));
    EXPECT_EQ(position.getTranslation(), glm::dvec3(1, 0, 0));
    for (const glm::dvec3& p : {glm::dvec3(0), glm::dvec3(1, 2, 3), glm::dvec3(-4, 0, 7)})
        EXPECT_EQ(position.transformCoord(p), p);
}

TEST(EntityPosition, SetTakesTheMatrixAsItIsAndIgnoresThePivot)
{
    EntityPosition position(glm::dvec3(0), glm::vec3(3, 0, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0),
                            glm::vec3(0, 1, 0));
    Matrix m;
    m.setRight(glm::vec3(0, 1, 0));
    m.setUp(glm::vec3(-1, 0, 0));
    m.setPosition(glm::vec3(4, 5, 6));
    position.set(m);
    EXPECT_EQ(position.getMatrix(), m);
    EXPECT_EQ(position.getTranslation(), glm::dvec3(4, 5, 6));
    EXPECT_EQ(position.getRight(), glm::vec3(0, 1, 0));
    EXPECT_EQ(position.getRotation().getUp(), glm::vec3(-1, 0, 0));
    EXPECT_EQ(position.getRotation().getPosition(), glm::vec3(0));
    EXPECT_EQ(position.getPivot(), glm::vec3(3, 0, 0));
}

TEST(EntityPosition, StreamRoundTripKeepsTranslationPivotAndAxes)
{
    EntityPosition original(glm::dvec3(1e9 + 0.125, -3.5, 2.0), glm::vec3(0.5f, 1.5f, -2.0f), glm::vec3(1, 0, 0),
                            glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    DataStream stream = written(original);
    EntityPosition read;
    read.deserialize(stream);
    EXPECT_EQ(read.getTranslation(), original.getTranslation());
    EXPECT_EQ(read.getPivot(), original.getPivot());
    EXPECT_TRUE(ut::equals(read.getLook(), original.getLook(), 1e-6f));
    EXPECT_TRUE(ut::equals(read.getRight(), original.getRight(), 1e-6f));
    EXPECT_TRUE(ut::equals(read.getUp(), original.getUp(), 1e-6f));
}

TEST(EntityPosition, QuaternionPicksTheLargestCandidate)
{
    struct Case
    {
        glm::vec3 axis;
        glm::quat expected; // w, x, y, z
    };
    const Case cases[] = {
        {glm::vec3(1, 0, 0), glm::quat(0, 1, 0, 0)},
        {glm::vec3(0, 1, 0), glm::quat(0, 0, 1, 0)},
        {glm::vec3(0, 0, 1), glm::quat(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        // Half a turn about the axis: only that candidate is positive.
        Matrix m(glm::angleAxis(glm::pi<float>(), c.axis));
        glm::quat q = quaternionFromRotation(m);
        EXPECT_NEAR(std::abs(q.x), std::abs(c.expected.x), 1e-6f);
        EXPECT_NEAR(std::abs(q.y), std::abs(c.expected.y), 1e-6f);
        EXPECT_NEAR(std::abs(q.z), std::abs(c.expected.z), 1e-6f);
        EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    }
    glm::quat identity = quaternionFromRotation(Matrix());
    EXPECT_EQ(identity.w, 1.0f);
}

TEST(EntityPosition, MalformedOrShortStreamsLeaveThePlacementUnchanged)
{
    EntityPosition original(glm::dvec3(7, 8, 9), glm::vec3(1, 2, 3), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0),
                            glm::vec3(0, 1, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        DataStream stream;
    };
    Case cases[3];
    cases[0].name = "non-finite translation";
    cases[0].stream << glm::dvec3(inf, 0, 0) << glm::quat(1, 0, 0, 0) << glm::vec3(0);
    cases[1].name = "non-finite quaternion";
    cases[1].stream << glm::dvec3(1, 2, 3);
    {
        glm::quat q(1, 0, 0, 0);
        q.x = nan;
        cases[1].stream << q << glm::vec3(0);
    }
    cases[2].name = "short";
    cases[2].stream << glm::dvec3(1, 2, 3) << glm::quat(1, 0, 0, 0);

    for (Case& c : cases)
    {
        EntityPosition position = original;
        EXPECT_ANY_THROW(position.deserialize(c.stream)) << c.name;
        EXPECT_EQ(position.getTranslation(), original.getTranslation()) << c.name;
        EXPECT_EQ(position.getPivot(), original.getPivot()) << c.name;
        EXPECT_EQ(position.getMatrix(), original.getMatrix()) << c.name;
    }
    DataStream empty;
    EXPECT_THROW(EntityPosition().deserialize(empty), std::out_of_range);
}
