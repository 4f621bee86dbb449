#include "common/util/math/shapedbox.h"

#include "common/data/datastream.h"
#include "common/util/math/matrix.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{

using D = CartesianDirection;

ShapedBox shaped(glm::vec3 lower, glm::vec3 upper, BlockShape kind, D look = D::PosZ, D up = D::PosY)
{
    return ShapedBox(Box::fromCorners(lower, upper), kind, look, up);
}

ShapedBox unitShape(BlockShape kind)
{
    return shaped({0, 0, 0}, {1, 1, 1}, kind);
}

std::string text(BlockShape kind)
{
    std::ostringstream out;
    out << kind;
    return out.str();
}

void expectNear(glm::vec3 actual, glm::vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(BlockShape, WritesItsNameAndNothingForUnknownKinds)
{
    const char* names[] = {"Default",     "OrientedBox",    "Edge",           "Corner",    "InnerCorner",
                           "OuterCorner", "TwistedCorner1", "TwistedCorner2", "FlatCorner"};
    for (int kind = 0; kind < 9; ++kind)
        EXPECT_EQ(text(BlockShape(kind)), names[kind]);
    EXPECT_EQ(text(BlockShape(9)), "");
    EXPECT_EQ(text(BlockShape(-1)), "");
}

TEST(ShapedBox, MeasuresVolumeAsTheKindsShareOfTheBox)
{
    struct Case
    {
        BlockShape kind;
        float unitVolume;
    };
    const Case cases[] = {
        {BlockShape::Default, 1.0f},
        {BlockShape::OrientedBox, 1.0f},
        {BlockShape::Edge, 0.5f},
        {BlockShape::Corner, 0.16666667f},
        {BlockShape::InnerCorner, 1.0f - 0.5f * 0.33333334f},
        {BlockShape::OuterCorner, 0.33333334f},
        // The quarter, not what these solids enclose.
        {BlockShape::TwistedCorner1, 0.25f},
        {BlockShape::TwistedCorner2, 0.25f},
        {BlockShape::FlatCorner, 0.25f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(unitShape(c.kind).volume(), c.unitVolume) << c.kind;
        // A 2 x 3 x 4 box in any orientation scales by 24.
        for (D up : {D::PosX, D::NegY, D::PosZ})
        {
            D look = up.axisIndex() == 0 ? D::PosY : D::PosX;
            EXPECT_NEAR(shaped({1, 1, 1}, {3, 4, 5}, c.kind, look, up).volume(), 24.0f * c.unitVolume, 1e-4f) << c.kind;
        }
    }
}

TEST(ShapedBox, SurfaceAreaIsTheBoxesForEveryKindAndCutShapesSayItEveryCall)
{
    const std::string fallback =
        "Surface area for this kind of shape not implemented, falling back to box shape surface area\n";
    for (int kind = 0; kind < 9; ++kind)
    {
        test::LogCapture errors(test::LogCapture::error);
        EXPECT_FLOAT_EQ(unitShape(BlockShape(kind)).surfaceArea(), 6.0f);
        EXPECT_FLOAT_EQ(shaped({0, 0, 0}, {1, 2, 3}, BlockShape(kind)).surfaceArea(), 22.0f);
        EXPECT_EQ(test::countOf(errors.text(), fallback), kind < 2 ? 0 : 2) << kind;
    }
}

TEST(ShapedBox, CentroidIsTheMeanOfTheCutShapesCorners)
{
    // Look +Z, up +Y, right +X: the corners (2,2,2), (2,0,2), (2,0,0), (0,0,2).
    EXPECT_EQ(shaped({0, 0, 0}, {2, 2, 2}, BlockShape::Corner).centroid(), glm::vec3(1.5f, 0.5f, 1.5f));
    EXPECT_EQ(shaped({0, 0, 0}, {2, 4, 6}, BlockShape::InnerCorner).centroid(), glm::vec3(1, 2, 3));
    EXPECT_EQ(shaped({0, 0, 0}, {2, 4, 6}, BlockShape::OrientedBox, D::PosX, D::NegZ).centroid(), glm::vec3(1, 2, 3));
    // A wedge leans towards its full bottom face and its front.
    expectNear(unitShape(BlockShape::Edge).centroid(), {0.5f, 0.5f - 1.0f / 6, 0.5f + 1.0f / 6});
    // Look +X, up +Z: right is +Y, and the wedge leans down and forward along x.
    expectNear(shaped({0, 0, 0}, {2, 2, 2}, BlockShape::Edge, D::PosX, D::PosZ).centroid(),
               {1 + 1.0f / 3, 1, 1 - 1.0f / 3});
    // A pyramid with its apex at (+, +, +).
    expectNear(unitShape(BlockShape::OuterCorner).centroid(), {0.5f + 0.1f, 0.5f - 0.3f, 0.5f + 0.1f});
}

TEST(ShapedBox, DefaultKindReportsFixedDirectionsAndIdentity)
{
    ShapedBox box = shaped({0, 0, 0}, {1, 1, 1}, BlockShape::Default, D::NegY, D::PosZ);
    EXPECT_EQ(box.getLook(), D::PosX);
    EXPECT_EQ(box.getUp(), D::PosY);
    EXPECT_EQ(box.getOrientation(), Matrix());

    box.kind = BlockShape::Edge;
    EXPECT_EQ(box.getLook(), D::NegY);
    EXPECT_EQ(box.getUp(), D::PosZ);
    EXPECT_EQ(box.getOrientation(), MatrixLookUp({0, -1, 0}, {0, 0, 1}));
}

TEST(ShapedBox, SetsOrientationFromDirectionsOrAMatrix)
{
    ShapedBox box = unitShape(BlockShape::Corner);
    box.setOrientation(D::NegX, D::PosZ);
    EXPECT_EQ(box.look, D::NegX);
    EXPECT_EQ(box.up, D::PosZ);

    for (D up : {D::NegX, D::PosX})
    {
        try
        {
            box.setOrientation(D::PosX, up);
            ADD_FAILURE() << "look and up on one axis accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "invalid axis configuration");
        }
        EXPECT_EQ(box.look, D::NegX);
        EXPECT_EQ(box.up, D::PosZ);
    }

    // A quarter turn about +X takes look +Z to -Y and up +Y to +Z.
    box.setOrientation(rotate(1.5707964f, {1, 0, 0}));
    EXPECT_EQ(box.look, D::NegY);
    EXPECT_EQ(box.up, D::PosZ);
}

TEST(ShapedBox, RefusesUnknownKinds)
{
    for (int kind : {9, -1})
    {
        ShapedBox box = unitShape(BlockShape(kind));
        const std::string message = "unknown SAT shape type: " + std::to_string(kind);
        auto expectThrows = [&](auto operation)
        {
            try
            {
                operation();
                ADD_FAILURE() << "kind " << kind << " accepted";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_EQ(e.what(), message);
            }
        };
        expectThrows([&] { box.volume(); });
        expectThrows([&] { box.surfaceArea(); });
        expectThrows([&] { box.centroid(); });
        expectThrows([&] { box.getOrientation(); });
        expectThrows([&] { box.getLook(); });
        expectThrows([&] { box.getUp(); });
    }
}

TEST(ShapedBox, StreamFormIsThirtyBytesInFieldOrder)
{
    ShapedBox box = shaped({1, 2, 3}, {4, 5, 6}, BlockShape::OuterCorner, D::NegZ, D::PosX);
    DataStream stream;
    stream << box;
    ASSERT_EQ(stream.size(), 30u);

    const auto* bytes = static_cast<const unsigned char*>(stream.data());
    float floats[6];
    std::memcpy(floats, bytes, sizeof(floats));
    EXPECT_EQ(glm::vec3(floats[0], floats[1], floats[2]), box.lower);
    EXPECT_EQ(glm::vec3(floats[3], floats[4], floats[5]), box.upper);
    EXPECT_EQ(bytes[24], D::NegZ);
    EXPECT_EQ(bytes[25], D::PosX);
    std::int32_t kind;
    std::memcpy(&kind, bytes + 26, 4);
    EXPECT_EQ(kind, 5);

    ShapedBox read;
    stream >> read;
    EXPECT_EQ(read.lower, box.lower);
    EXPECT_EQ(read.upper, box.upper);
    EXPECT_EQ(read.kind, box.kind);
    EXPECT_EQ(read.look, box.look);
    EXPECT_EQ(read.up, box.up);
}

TEST(ShapedBox, ReadingSwapsInvertedBoundsAndKeepsTheBoxOnShortStreams)
{
    DataStream stream;
    stream << shaped({1, 0, 5}, {0, 1, 2}, BlockShape::Edge);
    ShapedBox read;
    stream >> read;
    EXPECT_EQ(read.lower, glm::vec3(0, 0, 2));
    EXPECT_EQ(read.upper, glm::vec3(1, 1, 5));

    DataStream shortStream;
    shortStream << 1.0f << 2.0f << 3.0f;
    ShapedBox untouched = unitShape(BlockShape::Corner);
    EXPECT_THROW(shortStream >> untouched, std::out_of_range);
    EXPECT_EQ(untouched.upper, glm::vec3(1, 1, 1));
    EXPECT_EQ(untouched.kind, BlockShape::Corner);
}
