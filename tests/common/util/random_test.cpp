#include "common/util/random.h"

#include "common/util/seed.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

// The reduction of one raw output to the unit fraction, written out for the tests.
float fractionOf(uint64_t output)
{
    return static_cast<float>(static_cast<uint32_t>(output) % 1000000u) / 1000000.0f;
}

// A seed whose first output reduces to the fraction 0.
const Seed firstFractionZero(79606);

} // namespace

TEST(Random, DefaultEngineGivesTheKnownFirstValues)
{
    EXPECT_NEAR(Random().getFloat(), 0.361702f, 1e-6f);
    EXPECT_EQ(Random().getInt(0, 99), 2);
    const glm::vec3 v = Random().getVector(1.0f);
    EXPECT_NEAR(v.x, 0.868664f, 1e-6f);
    EXPECT_NEAR(v.y, 0.144092f, 1e-6f);
    EXPECT_NEAR(v.z, 0.361702f, 1e-6f);
}

TEST(Random, FollowsTheStandardEngineAndItsDefaultSeed)
{
    std::mt19937_64 reference;
    Random unseeded;
    Random seeded(Seed(5489));
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t expected = reference();
        EXPECT_EQ(unseeded.next(), expected);
        EXPECT_EQ(seeded.next(), expected);
    }

    Random a(Seed(-42));
    const uint64_t first = a.next();
    a.setSeed(Seed(-42));
    EXPECT_EQ(a.next(), first);
}

TEST(Random, EqualIntegerBoundsDrawNothingButEqualFloatBoundsDrawOnce)
{
    Random r;
    EXPECT_EQ(r.getInt(0), 0);
    EXPECT_EQ(r.getInt(7, 7), 7);
    EXPECT_EQ(r.next(), Random().next());

    Random f;
    EXPECT_EQ(f.getFloat(2.0f, 2.0f), 2.0f);
    Random reference;
    reference.next();
    EXPECT_EQ(f.next(), reference.next());
}

TEST(Random, IntegersStayWithinTheirBoundsInEitherOrder)
{
    Random r(Seed(7));
    std::set<int> negative, swapped;
    for (int i = 0; i < 400; ++i)
    {
        negative.insert(r.getInt(-3));
        swapped.insert(r.getInt(5, 2));
    }
    EXPECT_EQ(negative, (std::set<int>{-3, -2, -1, 0}));
    EXPECT_EQ(swapped, (std::set<int>{2, 3, 4, 5}));

    // The plain unsigned modulo: lo + (low 32 bits mod span).
    Random a(Seed(11)), b(Seed(11));
    const uint32_t u = static_cast<uint32_t>(b.next());
    EXPECT_EQ(a.getInt(-1000, 1000), -1000 + static_cast<int>(u % 2001u));
}

TEST(Random, WholeIntRangeTakesTheLow32BitsOfOneDraw)
{
    Random a(Seed(3)), b(Seed(3));
    for (int i = 0; i < 100; ++i)
    {
        const uint32_t u = static_cast<uint32_t>(b.next());
        EXPECT_EQ(a.getInt(INT_MIN, INT_MAX), static_cast<int>(static_cast<uint32_t>(INT_MIN) + u));
    }
}

TEST(Random, FloatsBoolsAndTestsReduceOneDrawEach)
{
    Random r(Seed(123)), reference(Seed(123));
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t raw = reference.next();
        switch (i % 4)
        {
        case 0:
            EXPECT_EQ(r.getBool(), raw % 2 == 0);
            break;
        case 1:
        {
            const float f = r.getFloat();
            EXPECT_EQ(f, fractionOf(raw));
            EXPECT_LT(f, 1.0f);
            break;
        }
        case 2:
            EXPECT_FALSE(r.test(0.0f));
            break;
        default:
            EXPECT_TRUE(r.test(1.0f));
            break;
        }
    }
    Random zero(firstFractionZero);
    EXPECT_EQ(zero.getFloat(-4.0f, 6.0f), -4.0f);
}

TEST(Random, VectorsDrawTheLastComponentFirst)
{
    Random vectors(Seed(99)), scalars(Seed(99));
    const glm::vec3 v = vectors.getVector(1.0f);
    const float first = scalars.getFloat(1.0f), second = scalars.getFloat(1.0f), third = scalars.getFloat(1.0f);
    EXPECT_EQ(v, glm::vec3(third, second, first));

    const glm::vec2 w = vectors.getVec2(glm::vec2(-1.0f, 2.0f), glm::vec2(1.0f, 4.0f));
    const float wy = scalars.getFloat(2.0f, 4.0f);
    const float wx = scalars.getFloat(-1.0f, 1.0f);
    EXPECT_EQ(w, glm::vec2(wx, wy));

    const glm::vec3 bounded = vectors.getVector(glm::vec3(1, 2, 3), glm::vec3(-1, 5, 3));
    const float bz = scalars.getFloat(3.0f, 3.0f), by = scalars.getFloat(5.0f, 2.0f), bx = scalars.getFloat(-1, 1);
    EXPECT_EQ(bounded, glm::vec3(bx, by, bz));
}

TEST(Random, DirectionsAreNormalisedCubePoints)
{
    Random directions(Seed(5)), scalars(Seed(5));
    for (int i = 0; i < 200; ++i)
    {
        const glm::vec3 d = directions.getDirection();
        const float z = scalars.getFloat() * 2.0f - 1.0f;
        const float y = scalars.getFloat() * 2.0f - 1.0f;
        const float x = scalars.getFloat() * 2.0f - 1.0f;
        ASSERT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
        EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
        const float length = std::sqrt((x * x + y * y) + z * z);
        EXPECT_EQ(d, glm::vec3(x / length, y / length, z / length));

        const glm::vec2 flat = directions.get2DDirection();
        scalars.next();
        scalars.next();
        EXPECT_NEAR(glm::length(flat), 1.0f, 1e-5f);
    }
    EXPECT_EQ(directions.next(), scalars.next());
}

TEST(Random, DistributionIndexFollowsCumulativeWeights)
{
    const std::vector<float> weights = {1, 1, 2};
    struct Case
    {
        float x;
        int expected;
    };
    const Case cases[] = {{0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {0.99f, 2}, {1.5f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ut::distributionIndex(weights, c.x), c.expected) << c.x;

    try
    {
        ut::distributionIndex({}, 0.5f);
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Distribution must not be empty");
    }

    // The choice draws once, also before refusing empty weights.
    Random r, reference;
    EXPECT_THROW(r.getValueOfDistribution({}), std::invalid_argument);
    reference.next();
    EXPECT_EQ(r.next(), reference.next());
    Random zero(firstFractionZero);
    EXPECT_EQ(zero.getValueOfDistribution({0.5f, 0.5f}), 0);
}

TEST(Random, VariedWeightsAddUpToOne)
{
    Random r;
    std::vector<float> out = {42.0f};
    r.getDistribution(out, 4, 0.0f);
    EXPECT_EQ(out, std::vector<float>(4, 0.25f));
    Random reference;
    for (int i = 0; i < 4; ++i)
        reference.next();
    EXPECT_EQ(r.next(), reference.next());

    r.getDistribution(out, 50, 0.8f);
    ASSERT_EQ(out.size(), 50u);
    float sum = 0.0f;
    for (float w : out)
        sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);

    r.getDistribution(out, 0, 0.5f);
    EXPECT_TRUE(out.empty());
}

TEST(Random, VariedWeightsRefuseVariationsOutsideZeroToOne)
{
    Random r;
    std::vector<float> out = {1.0f};
    struct Case
    {
        float variation;
        const char* message;
    };
    const Case cases[] = {{-0.1f, "a variation < 0.0f is not allowed"}, {1.1f, "a variation > 1.0f is not allowed"}};
    for (const Case& c : cases)
    {
        try
        {
            r.getDistribution(out, 3, c.variation);
            ADD_FAILURE() << "no exception for " << c.variation;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(out, std::vector<float>{1.0f});
    }
}

TEST(Random, VariedWeightsThatAllDrawZeroBecomeEqual)
{
    // At full variation a weight is the bare fraction, here 0.
    Random r(firstFractionZero);
    std::vector<float> out;
    r.getDistribution(out, 1, 1.0f);
    EXPECT_EQ(out, std::vector<float>{1.0f});
}

TEST(Random, EachThreadHasItsOwnEngine)
{
    Random* mine = &ut::random();
    EXPECT_EQ(&ut::random(), mine);
    Random* other = nullptr;
    std::thread([&other] { other = &ut::random(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
}
