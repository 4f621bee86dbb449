#include "common/components/spatial/velocity.h"

#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

} // namespace

TEST(Velocity, SpeedIsComputedAgainAfterEveryChange)
{
    cp::Velocity velocity(nullptr);
    EXPECT_EQ(velocity.getSpeed(), 0.0);
    EXPECT_EQ(velocity.getRotationAxis(), glm::vec3(0, 0, 1));
    EXPECT_EQ(velocity.getAngularSpeed(), 0.0f);

    velocity.setVelocity(glm::dvec3(3, 4, 0));
    EXPECT_EQ(velocity.getSpeed(), 5.0);
    velocity.addVelocity(glm::vec3(0, 0, 12));
    EXPECT_EQ(velocity.getSpeed(), 13.0);
    EXPECT_EQ(velocity.getSpeedSquared(), 169.0);

    DataStream stream;
    stream << glm::dvec3(1, 2, 2) << glm::vec3(0, 1, 0) << 0.5f;
    velocity.deserialize(stream);
    EXPECT_EQ(velocity.getSpeed(), 3.0);

    // A copy carries the cache along.
    velocity.setVelocity(glm::dvec3(0, 0, 2));
    EXPECT_EQ(velocity.getSpeed(), 2.0);
    std::unique_ptr<cp::Velocity> copy(velocity.clone());
    EXPECT_EQ(copy->getSpeed(), 2.0);
    EXPECT_EQ(copy->getEntity(), nullptr);
}

TEST(Velocity, AddedRotationsCombineIntoAUnitAxisAndASpeed)
{
    cp::Velocity velocity(nullptr);
    velocity.addAngularVelocity(glm::vec3(0, 0, 1), 2.0f);
    EXPECT_EQ(velocity.getRotationAxis(), glm::vec3(0, 0, 1));
    EXPECT_EQ(velocity.getAngularSpeed(), 2.0f);

    velocity.addAngularVelocity(glm::vec3(0, 0, -1), 2.0f);
    EXPECT_EQ(velocity.getRotationAxis(), glm::vec3(0, 0, 1));
    EXPECT_EQ(velocity.getAngularSpeed(), 0.0f);

    velocity.setAngularVelocity(glm::vec3(0, 1, 0), 4.0f);
    velocity.addAngularVelocity(glm::vec3(1, 0, 0), 3.0f);
    EXPECT_EQ(velocity.getAngularSpeed(), 5.0f);
    expectNear(velocity.getRotationAxis(), glm::vec3(0.6f, 0.8f, 0));

    // Setting stores as given.
    velocity.setAngularVelocity(glm::vec3(0, 2, 0), -1.0f);
    EXPECT_EQ(velocity.getRotationAxis(), glm::vec3(0, 2, 0));
    EXPECT_EQ(velocity.getAngularSpeed(), -1.0f);
}

TEST(Velocity, BinaryFormIsFortyBytesAndRoundTrips)
{
    cp::Velocity velocity(nullptr);
    velocity.setVelocity(glm::dvec3(1.5, -2, 1e10));
    velocity.setAngularVelocity(glm::vec3(0, 0, -1), 0.25f);
    DataStream stream;
    velocity.writeUpdate(stream);
    ASSERT_EQ(stream.size(), 40u);

    cp::Velocity read(nullptr);
    read.readUpdate(stream);
    EXPECT_EQ(read.getVelocity(), velocity.getVelocity());
    EXPECT_EQ(read.getRotationAxis(), glm::vec3(0, 0, -1));
    EXPECT_EQ(read.getAngularSpeed(), 0.25f);

    DataStream truncated;
    truncated << glm::dvec3(1, 2, 3);
    EXPECT_THROW(read.deserialize(truncated), std::out_of_range);
}

TEST(Velocity, TableFormNormalisesTheStoredRotation)
{
    struct Case
    {
        glm::vec3 axis;
        float angle;
        glm::vec3 expectedAxis;
        float expectedSpeed;
    };
    const Case cases[] = {
        {{0, 0, 2}, 3.0f, {0, 0, 1}, 6.0f},
        {{1, 0, 0}, -1.0f, {-1, 0, 0}, 1.0f},
        {{1, 0, 0}, 0.0f, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases)
    {
        DataTable table(nullptr);
        DataRow row = table.newRow();
        row.set("linear_velocity", glm::dvec3(0, 7, 0));
        row.set("axis", c.axis);
        row.set("angle", c.angle);
        cp::Velocity velocity(nullptr);
        velocity.fromDataTable(table, row, ut::uuid());
        EXPECT_EQ(velocity.getRotationAxis(), c.expectedAxis) << c.angle;
        EXPECT_EQ(velocity.getAngularSpeed(), c.expectedSpeed) << c.angle;
        EXPECT_EQ(velocity.getSpeed(), 7.0);
    }
}

TEST(Velocity, TableFormRoundTripsAndFallsBackToDefaults)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    cp::Velocity velocity(nullptr);
    velocity.setVelocity(glm::dvec3(1, 2, 3));
    velocity.setAngularVelocity(glm::vec3(0, 1, 0), 0.5f);
    velocity.toDataTable(table, row, ut::uuid());

    cp::Velocity read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getVelocity(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(read.getRotationAxis(), glm::vec3(0, 1, 0));
    EXPECT_EQ(read.getAngularSpeed(), 0.5f);

    // A column of the wrong type is reported and gives the default.
    DataTable broken(nullptr);
    DataRow brokenRow = broken.newRow();
    brokenRow.set("angle", 3.0);
    test::LogCapture errors(test::LogCapture::error);
    read.fromDataTable(broken, brokenRow, ut::uuid());
    EXPECT_EQ(read.getVelocity(), glm::dvec3(0));
    EXPECT_EQ(read.getRotationAxis(), glm::vec3(0, 0, 1));
    EXPECT_EQ(read.getAngularSpeed(), 0.0f);
    EXPECT_NE(errors.text().find("Warning: Exception while reading angle from data column: "), std::string::npos);
}

TEST(Velocity, LocalAngularVelocityIsInTheEntitysOwnFrame)
{
    Entity entity;
    auto* velocity = static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type));
    velocity->setAngularVelocity(glm::vec3(0, 0, 1), 2.0f);
    EXPECT_THROW(velocity->getLocalAngularVelocity(), std::runtime_error);

    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    // Turned so that the entity's right axis points along world +z.
    position->setOrientation(MatrixLookUp(glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)));
    expectNear(velocity->getLocalAngularVelocity(), glm::vec3(2, 0, 0));
}
