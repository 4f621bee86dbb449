#include "common/util/math/color.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// (a, r, g, b) for readable failures.
std::vector<int> channels(const Color& c)
{
    return {c.a, c.r, c.g, c.b};
}

} // namespace

TEST(Color, FloatChannelsRoundToNearestStepAndClamp)
{
    struct Case
    {
        float x;
        int expected;
    };
    const Case cases[] = {{0.5f, 128}, {0.998f, 254}, {1.0f, 255},       {0.0019f, 0},   {0.002f, 1},
                          {-0.1f, 0},  {1.2f, 255},   {notANumber, 255}, {-infinity, 0}, {infinity, 255}};
    for (const auto& c : cases)
    {
        Color color;
        color.setG(c.x);
        EXPECT_EQ(color.g, c.expected) << c.x;
    }
}

TEST(Color, ConstructsFromPackedIntsFloatsAndVectors)
{
    EXPECT_EQ(channels(Color()), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(Color().toInt(), 0xFF000000u);
    EXPECT_EQ(channels(Color(0x11223344u)), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(channels(Color(256, 257, -1, 3)), (std::vector<int>{0, 1, 255, 3}));
    EXPECT_EQ(channels(Color(1, 2, 3)), (std::vector<int>{255, 1, 2, 3}));
    EXPECT_EQ(channels(ColorARGB(0.5f, 1.0f, 0.0f, 0.2f)), (std::vector<int>{128, 255, 0, 51}));
    EXPECT_EQ(channels(Color(glm::vec4(1, 0, 0.5f, 0))), (std::vector<int>{0, 255, 0, 128}));
    EXPECT_EQ(channels(Color(glm::vec3(0, 1, 0))), (std::vector<int>{255, 0, 255, 0}));
    EXPECT_EQ(Color(0, 255, 0, 51).toVec4(), glm::vec4(1, 0, 0.2f, 0));
    EXPECT_EQ(Color(0, 255, 0, 51).toVec3(), glm::vec3(1, 0, 0.2f));
}

TEST(Color, ConvertsFromHSVInWholeDegrees)
{
    struct Case
    {
        float h, s, v;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {-30, 1, 1, {255, 255, 0, 128}},     {359.9f, 1, 1, {255, 255, 0, 4}}, {240, 0.5f, 1, {255, 128, 128, 255}},
        {720.5f, 1, 0.5f, {255, 128, 0, 0}}, {-390, 1, 1, {255, 255, 0, 128}}, {120, 1, 1, {255, 0, 255, 0}},
        {0, 0, 2, {255, 255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channels(ColorHSV(c.h, c.s, c.v)), c.expected) << c.h;
}

TEST(Color, NonFiniteOrHugeHuesReturnAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    for (float h : {notANumber, infinity, -infinity})
        EXPECT_EQ(ColorHSV(h, 1, 1), Color()) << h;
    EXPECT_EQ(ColorHSV(-1e30f, 1, 1), ColorHSV(std::fmod(-1e30f, 360.0f) + 360.0f, 1, 1));
    EXPECT_EQ(ColorHSV(1e30f, 1, 1), ColorHSV(std::fmod(1e30f, 360.0f), 1, 1));

    Color c(255, 0, 0);
    c.setHue(-1e30f);
    EXPECT_EQ(c.a, 255);
    EXPECT_EQ(Color(255, 0, 0).shiftedHue(infinity), Color());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Color, ReadsHueSaturationAndValue)
{
    EXPECT_NEAR(Color(255, 255, 0, 128).hue(), 329.88f, 0.01f);
    EXPECT_EQ(Color(77, 77, 77).hue(), 0.0f);
    EXPECT_EQ(Color(0, 0, 0).saturation(), 0.0f);
    // Ties go to red before green before blue.
    EXPECT_EQ(Color(255, 255, 0).hue(), 60.0f);
    EXPECT_EQ(Color(0, 255, 255).hue(), 180.0f);
    float h, s, v;
    Color(0, 51, 102).toHSV(h, s, v);
    EXPECT_EQ(h, 210.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 0.4f);
}

TEST(Color, HsvEditsWorkOnTheColoursOwnHsvAndMakeItOpaque)
{
    Color grey(128, 128, 128);
    grey.setSaturation(0.5f);
    EXPECT_EQ(channels(grey), (std::vector<int>{255, 128, 64, 64}));

    Color translucent(100, 0, 0, 255);
    translucent.setValue(0.5f);
    EXPECT_EQ(channels(translucent), (std::vector<int>{255, 0, 0, 128}));

    Color red(255, 0, 0);
    red.setHue(120.7f);
    EXPECT_EQ(channels(red), (std::vector<int>{255, 0, 255, 0}));
    EXPECT_EQ(channels(Color(255, 0, 0).shiftedHue(-120)), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(channels(Color(200, 100, 100).shiftedSaturation(2)), (std::vector<int>{255, 200, 0, 0}));
    EXPECT_EQ(channels(Color(255, 0, 0).shiftedValue(-0.3f)), (std::vector<int>{255, 179, 0, 0}));
    EXPECT_EQ(channels(Color(255, 0, 0).shiftedValue(-5)), (std::vector<int>{255, 0, 0, 0}));
}

TEST(Color, NormalizedMakesAUnitRgbVector)
{
    EXPECT_EQ(channels(Color(10, 0, 3, 4).normalized()), (std::vector<int>{255, 0, 153, 204}));
    EXPECT_EQ(channels(Color(0, 0, 0, 0).normalized()), (std::vector<int>{255, 0, 0, 0}));
}

TEST(Color, ArithmeticCoversAllFourChannels)
{
    EXPECT_EQ(channels(Color(255, 0, 0, 0) * 0.5f), (std::vector<int>{128, 0, 0, 0}));
    EXPECT_EQ(channels(Color(255, 255, 0, 10) / Color(255, 0, 0, 255)), (std::vector<int>{255, 255, 255, 10}));
    EXPECT_EQ(channels(Color(100, 200, 50, 0) + Color(200, 100, 50, 0)), (std::vector<int>{255, 255, 100, 0}));
    EXPECT_EQ(channels(Color(100, 200, 50, 0) - 0.2f), (std::vector<int>{49, 149, 0, 0}));
    EXPECT_EQ(channels(Color(255, 255, 255, 255) * Color(255, 51, 102, 0)), (std::vector<int>{255, 51, 102, 0}));
    Color c(255, 100, 100, 100);
    c *= 2.0f;
    c -= Color(0, 55, 0, 0);
    c /= 2.0f;
    c += 0.0f;
    EXPECT_EQ(channels(c), (std::vector<int>{128, 73, 100, 100}));
    c *= Color(0, 0, 0, 0);
    EXPECT_EQ(c.toInt(), 0u);
    c += Color(1, 2, 3, 4);
    c /= Color(1, 2, 3, 4);
    EXPECT_EQ(channels(c), (std::vector<int>{255, 255, 255, 255}));
}

TEST(Color, OrdersBySignedPackedValue)
{
    std::vector<Color> colors{Color(127, 0, 0, 0), Color(255, 0, 0, 2), Color(128, 9, 9, 9), Color(255, 0, 0, 1),
                              Color(0, 255, 255, 255)};
    std::sort(colors.begin(), colors.end());
    std::vector<uint32_t> order;
    for (const auto& c : colors)
        order.push_back(c.toInt());
    EXPECT_EQ(order, (std::vector<uint32_t>{0x80090909, 0xFF000001, 0xFF000002, 0x00FFFFFF, 0x7F000000}));
    EXPECT_TRUE(Color(0, 0, 0, 1) > Color(0, 0, 0, 0));
    EXPECT_TRUE(Color(1, 2, 3) != Color(1, 2, 4));
}

TEST(Color, TextListsAlphaFirst)
{
    EXPECT_EQ(ut::toString(Color()), "(a: 255 r: 0 g: 0 b: 0)");
    EXPECT_EQ(ut::toString(Color(255, 0, 0)), "(a: 255 r: 255 g: 0 b: 0)");
}

TEST(Color, StreamFormIsThePackedValueLittleEndian)
{
    DataStream stream;
    stream << Color(1, 2, 3, 4) << Color(255, 0, 0);
    ASSERT_EQ(stream.size(), 8u);
    const unsigned char* bytes = static_cast<const unsigned char*>(stream.data());
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{4, 3, 2, 1}));
    Color a, b;
    stream >> a >> b;
    EXPECT_EQ(a, Color(1, 2, 3, 4));
    EXPECT_EQ(b, Color(255, 0, 0));
}
