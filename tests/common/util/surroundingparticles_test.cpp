#include "common/util/surroundingparticles.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <glm/vector_relational.hpp>

namespace
{

// Particles as bare points, like the speed streaks.
class Points : public SurroundingParticles<glm::vec3>
{
public:
    explicit Points(float density) : SurroundingParticles(density, 75.0f, 8) {}

protected:
    glm::vec3 makeParticle(const glm::vec3& position) override { return position; }
};

struct FogParticle
{
    glm::vec3 position;
    float size;
    glm::vec4 color;
    glm::vec2 texCoords;
};

// Draws like the fog maker: one more draw, for the size, after the position.
class Fog : public SurroundingParticles<FogParticle>
{
public:
    explicit Fog(float density) : SurroundingParticles(density, 250.0f, 5) {}

protected:
    FogParticle makeParticle(const glm::vec3& position) override
    {
        return {position, static_cast<float>(ut::random().getInt(0, 9)), glm::vec4(1), glm::vec2(0)};
    }
};

} // namespace

TEST(SurroundingParticles, StartsWithoutAWindow)
{
    const Points points(1.5f);
    EXPECT_EQ(points.size, 17);
    EXPECT_EQ(points.center, glm::ivec3(2147483647));
    EXPECT_TRUE(points.particles.empty());
}

TEST(SurroundingParticles, MapsWindowIndicesToWorldCells)
{
    Points points(2.0f);
    points.center = glm::ivec3(0);
    points.fillCell(glm::ivec3(8));
    points.fillCell(glm::ivec3(0));
    ASSERT_EQ(points.particles.size(), 4u);
    for (int i = 0; i < 2; ++i)
    {
        const glm::vec3 p = points.particles[i];
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, glm::vec3(0))) && glm::all(glm::lessThan(p, glm::vec3(75))));
        const glm::vec3 q = points.particles[2 + i];
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(q, glm::vec3(-600))) && glm::all(glm::lessThan(q, glm::vec3(-525))));
    }
}

TEST(SurroundingParticles, DrawsTheTestThenThreeValuesPerParticle)
{
    for (float density : {0.0f, 2.0f, 1.5f, 0.25f, -0.5f})
    {
        Points points(density);
        points.center = glm::ivec3(3, -2, 100);
        // Replay the expected draws on a copy of this thread's engine.
        Random expected = ut::random();
        const int whole = static_cast<int>(std::floor(density));
        const int n = whole + (expected.test(density - static_cast<float>(whole)) ? 1 : 0);
        const glm::vec3 lower = glm::vec3(3 + 1 - 8, -2 + 2 - 8, 100 + 3 - 8) * 75.0f;
        std::vector<glm::vec3> positions;
        for (int i = 0; i < n; ++i)
            positions.push_back(expected.getVector(lower, lower + 75.0f));

        points.fillCell(glm::ivec3(1, 2, 3));
        EXPECT_EQ(points.particles, positions) << density;
        // The engine has moved on exactly as far as the replay.
        EXPECT_EQ(ut::random().next(), expected.next()) << density;
    }
}

TEST(SurroundingParticles, FractionalDensityAddsAnotherParticleOnlySometimes)
{
    Points points(1.5f);
    points.center = glm::ivec3(0);
    size_t ones = 0, twos = 0;
    for (int i = 0; i < 200; ++i)
    {
        const size_t before = points.particles.size();
        points.fillCell(glm::ivec3(i % 17, 0, 0));
        const size_t added = points.particles.size() - before;
        ones += added == 1;
        twos += added == 2;
    }
    EXPECT_EQ(ones + twos, 200u);
    EXPECT_GT(ones, 0u);
    EXPECT_GT(twos, 0u);
}

TEST(SurroundingParticles, FogMakerDrawsItsSizeAfterThePosition)
{
    Fog fog(3.0f);
    fog.center = glm::ivec3(-4, 0, 7);
    Random expected = ut::random();
    expected.test(0.0f);
    std::vector<glm::vec3> positions;
    std::vector<float> sizes;
    for (int i = 0; i < 3; ++i)
    {
        positions.push_back(expected.getVector(glm::vec3(-9, -5, 2) * 250.0f, glm::vec3(-8, -4, 3) * 250.0f));
        sizes.push_back(static_cast<float>(expected.getInt(0, 9)));
    }
    fog.fillCell(glm::ivec3(0, 0, 0));
    ASSERT_EQ(fog.particles.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const FogParticle& p = fog.particles[i];
        EXPECT_EQ(p.position, positions[i]);
        EXPECT_EQ(p.size, sizes[i]);
        EXPECT_EQ(p.color, glm::vec4(1));
        EXPECT_EQ(p.texCoords, glm::vec2(0));
    }
}
