#include "common/util/math/shapegeometry.h"

#include "common/util/math/matrix.h"
#include "common/util/math/plane.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace
{

using D = CartesianDirection;

const BlockShape cutKinds[] = {BlockShape::Edge,        BlockShape::Corner,         BlockShape::InnerCorner,
                               BlockShape::OuterCorner, BlockShape::TwistedCorner1, BlockShape::TwistedCorner2,
                               BlockShape::FlatCorner};

ShapedBox shaped(glm::vec3 lower, glm::vec3 upper, BlockShape kind, D look = D::PosZ, D up = D::PosY)
{
    return ShapedBox(Box::fromCorners(lower, upper), kind, look, up);
}

// Every (look, up) pair of perpendicular directions: the 24 orientations.
std::vector<std::pair<D, D>> orientations()
{
    std::vector<std::pair<D, D>> result;
    for (D look : D::allDirections())
        for (D up : D::perpendicularDirections(look))
            result.emplace_back(look, up);
    return result;
}

bool sameSet(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b, float epsilon)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(
        a.begin(), a.end(),
        [&](const glm::vec3& p)
        { return std::any_of(b.begin(), b.end(), [&](const glm::vec3& q) { return ut::equals(p, q, epsilon); }); });
}

bool parallel(const glm::vec3& a, const glm::vec3& b)
{
    return glm::length(glm::cross(a, b)) < 1e-4f * glm::length(a) * glm::length(b);
}

// Checks the planes against the corners: every corner on or inside every plane,
// every plane a real face through at least three corners, unit normals.
void expectPlanesBoundCorners(const std::vector<Plane>& planes, const std::vector<glm::vec3>& corners, const char* what)
{
    for (const Plane& plane : planes)
    {
        EXPECT_NEAR(glm::length(plane.normal), 1.0f, 1e-5f) << what;
        int onPlane = 0;
        for (const glm::vec3& c : corners)
        {
            float distance = glm::dot(c - plane.point, plane.normal);
            EXPECT_LE(distance, 1e-4f) << what;
            onPlane += std::abs(distance) <= 1e-4f ? 1 : 0;
        }
        EXPECT_GE(onPlane, 3) << what;
    }
}

} // namespace

TEST(ShapeGeometry, ListsHaveTheKindsCounts)
{
    struct Case
    {
        BlockShape kind;
        std::uint32_t corners, faceAxes, edgeAxes;
        std::size_t planes;
    };
    const Case cases[] = {
        {BlockShape::Default, 8, 3, 3, 6},        {BlockShape::OrientedBox, 8, 3, 3, 6},
        {BlockShape::Edge, 6, 4, 4, 5},           {BlockShape::Corner, 4, 4, 6, 4},
        {BlockShape::InnerCorner, 7, 4, 6, 7},    {BlockShape::OuterCorner, 5, 5, 6, 5},
        {BlockShape::TwistedCorner1, 4, 4, 6, 4}, {BlockShape::TwistedCorner2, 4, 4, 6, 4},
        {BlockShape::FlatCorner, 5, 5, 6, 5},
    };
    for (const Case& c : cases)
    {
        ShapedBox box = shaped({0, 0, 0}, {1, 2, 3}, c.kind);
        EXPECT_EQ(box.numCorners(), c.corners);
        EXPECT_EQ(box.numFaceAxes(), c.faceAxes);
        EXPECT_EQ(box.numEdgeAxes(), c.edgeAxes);

        std::vector<glm::vec3> geometry(40, glm::vec3(7.0f));
        std::uint32_t corners = 0, faceAxes = 0, edgeAxes = 0;
        box.getSatGeometry(geometry, corners, faceAxes, edgeAxes);
        EXPECT_EQ(geometry.size(), c.corners + c.faceAxes + c.edgeAxes) << c.kind;
        EXPECT_EQ(corners, c.corners);
        EXPECT_EQ(faceAxes, c.faceAxes);
        EXPECT_EQ(edgeAxes, c.edgeAxes);

        std::vector<Plane> planes;
        box.getPlanes(planes, Matrix());
        EXPECT_EQ(planes.size(), c.planes) << c.kind;
    }
}

TEST(ShapeGeometry, BoxKindsListTheBoxCornersPlainAndByTheMatrixFrame)
{
    ShapedBox box = shaped({0, 0, 0}, {1, 2, 3}, BlockShape::Default);
    std::vector<glm::vec3> plain, transformed;
    box.getCorners(plain);
    box.getCorners(transformed, Matrix());
    const std::vector<glm::vec3> expectedPlain = {{0, 2, 0}, {1, 2, 0}, {1, 2, 3}, {0, 2, 3},
                                                  {0, 0, 0}, {1, 0, 0}, {1, 0, 3}, {0, 0, 3}};
    EXPECT_EQ(plain, expectedPlain);
    EXPECT_TRUE(sameSet(plain, transformed, 0.0f));
    EXPECT_EQ(transformed[0], glm::vec3(1, 2, 3)); // all plus
    EXPECT_EQ(transformed[1], glm::vec3(1, 2, 0));
    EXPECT_EQ(transformed[7], glm::vec3(0, 0, 0)); // all minus

    // Turned and moved: the box's centre and half sizes along the matrix's axes.
    Matrix m = translate(rotate(1.5707964f, {0, 0, 1}), {10, 0, 0});
    box.getCorners(transformed, m);
    std::vector<glm::vec3> expected;
    for (const glm::vec3& p : plain)
        expected.push_back(m.transformCoord(p));
    EXPECT_TRUE(sameSet(expected, transformed, 1e-5f));

    std::vector<glm::vec3> axes;
    box.getFaceAxes(axes);
    EXPECT_EQ(axes, (std::vector<glm::vec3>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    box.getFaceAxes(axes, m);
    EXPECT_EQ(axes, (std::vector<glm::vec3>{m.getLook(), m.getUp(), m.getRight()}));
    box.getEdgeAxes(axes, m);
    EXPECT_EQ(axes, (std::vector<glm::vec3>{m.getLook(), m.getUp(), m.getRight()}));
}

TEST(ShapeGeometry, CutCornersFollowTheShapesFrame)
{
    // A wedge with look +X and up +Z (right +Y): the top edge runs along y at the
    // front (x = 2, z = 2), the full bottom face at z = 0.
    ShapedBox edge = shaped({0, 0, 0}, {2, 2, 2}, BlockShape::Edge, D::PosX, D::PosZ);
    std::vector<glm::vec3> corners;
    edge.getCorners(corners);
    const std::vector<glm::vec3> expected = {{2, 2, 2}, {2, 0, 2}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(corners, expected);

    std::vector<glm::vec3> transformed;
    Matrix m = translate(rotate(0.3f, glm::normalize(glm::vec3(1, 2, 3))), {5, -1, 2});
    edge.getCorners(transformed, m);
    for (std::size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(transformed[i], m.transformCoord(corners[i]));
}

TEST(ShapeGeometry, PlanesAreTheOutwardFacesOfEveryKindInEveryOrientation)
{
    // A non-cubic box, so the proportions tilt the sloped faces; a mirroring
    // matrix must leave the planes outward too.
    Matrix turned = translate(rotate(0.7f, glm::normalize(glm::vec3(1, -2, 0.5f))), {3, 4, -5});
    Matrix mirrored = reflect(turned, Plane(glm::vec3(1, 0, 0), glm::vec3(0.5f, 0, 0)));
    for (BlockShape kind : cutKinds)
    {
        for (auto [look, up] : orientations())
        {
            ShapedBox box = shaped({-1, 0, 2}, {1, 3, 7}, kind, look, up);
            for (const Matrix* m : {&turned, &mirrored})
            {
                std::vector<glm::vec3> corners;
                std::vector<Plane> planes;
                box.getCorners(corners, *m);
                box.getPlanes(planes, *m);
                expectPlanesBoundCorners(planes, corners, "planes");

                // Every face axis is the normal of some face.
                std::vector<glm::vec3> faceAxes;
                box.getFaceAxes(faceAxes, *m);
                for (const glm::vec3& axis : faceAxes)
                    EXPECT_TRUE(std::any_of(planes.begin(), planes.end(),
                                            [&](const Plane& p) { return parallel(axis, p.normal); }));
            }
            EXPECT_TRUE(box.contains(box.centroid())) << kind;
        }
    }
}

TEST(ShapeGeometry, EdgeAxesAreTheFrameAndTheEdgesOfTheSlopedFaces)
{
    for (BlockShape kind : cutKinds)
    {
        ShapedBox box = shaped({0, 0, 0}, {2, 3, 4}, kind, D::NegX, D::PosZ);
        std::vector<glm::vec3> axes, corners;
        box.getEdgeAxes(axes);
        box.getCorners(corners);
        ASSERT_GE(axes.size(), 4u);
        EXPECT_EQ(axes[0], glm::vec3(-1, 0, 0)); // look
        EXPECT_EQ(axes[1], glm::vec3(0, 0, 1));  // up
        EXPECT_EQ(axes[2], glm::vec3(0, -1, 0)); // right = up × look
        for (std::size_t i = 3; i < axes.size(); ++i)
        {
            EXPECT_NEAR(glm::length(axes[i]), 1.0f, 1e-5f);
            // Along an edge between two corners, and not along a box axis.
            bool found = false;
            for (const glm::vec3& a : corners)
                for (const glm::vec3& b : corners)
                    found = found || (a != b && parallel(axes[i], b - a));
            EXPECT_TRUE(found) << kind;
            EXPECT_GE(int(axes[i].x != 0) + int(axes[i].y != 0) + int(axes[i].z != 0), 2) << kind;
        }
    }
}

TEST(ShapeGeometry, ContainsTestsTheBoxThenTheFacePlanes)
{
    ShapedBox edge = shaped({0, 0, 0}, {1, 1, 1}, BlockShape::Edge);
    EXPECT_TRUE(edge.contains({0.5f, 0.5f, 0.5f}));     // on the slope
    EXPECT_TRUE(edge.contains({0.0f, 0.0f, 0.0f}));     // bottom back corner
    EXPECT_TRUE(edge.contains({0.5f, 1.0f, 1.0f}));     // on the top front edge
    EXPECT_FALSE(edge.contains({1.0f, 1.0f, 0.0f}));    // (+, +, -): cut away
    EXPECT_FALSE(edge.contains({0.5f, 0.75f, 0.25f}));  // above the slope
    EXPECT_FALSE(edge.contains({0.5f, 0.5f, 1.0001f})); // outside the box

    ShapedBox box = shaped({0, 0, 0}, {1, 1, 1}, BlockShape::OrientedBox);
    EXPECT_TRUE(box.contains({1, 1, 1}));
    EXPECT_FALSE(box.contains({1, 1, 1.001f}));

    ShapedBox unknown = shaped({0, 0, 0}, {1, 1, 1}, BlockShape(9));
    EXPECT_FALSE(unknown.contains({0.5f, 0.5f, 0.5f}));
}

TEST(ShapeGeometry, RefusesUnknownKindsWithoutWritingOutput)
{
    ShapedBox box = shaped({0, 0, 0}, {1, 1, 1}, BlockShape(9));
    std::vector<glm::vec3> out(2, glm::vec3(5.0f));
    std::vector<Plane> planes(1);
    std::uint32_t c = 1, f = 1, e = 1;
    EXPECT_THROW(box.getCorners(out), std::runtime_error);
    EXPECT_THROW(box.getFaceAxes(out, Matrix()), std::runtime_error);
    EXPECT_THROW(box.getEdgeAxes(out), std::runtime_error);
    EXPECT_THROW(box.getSatGeometry(out, c, f, e), std::runtime_error);
    EXPECT_THROW(box.getPlanes(planes, Matrix()), std::runtime_error);
    EXPECT_THROW(box.getMirroredOrientation(D::PosX, 0, 0), std::runtime_error);
    try
    {
        box.numCorners();
        ADD_FAILURE();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "unknown SAT shape type: 9");
    }
    EXPECT_EQ(out, std::vector<glm::vec3>(2, glm::vec3(5.0f)));
    EXPECT_EQ(planes.size(), 1u);
    EXPECT_EQ(c + f + e, 3u);
}

TEST(ShapeMirroring, DefaultStaysDefault)
{
    auto [kind, orientation] =
        shaped({0, 0, 0}, {1, 1, 1}, BlockShape::Default, D::NegY, D::PosX).getMirroredOrientation(D::PosZ, 1, 2);
    EXPECT_EQ(kind, BlockShape::Default);
    EXPECT_EQ(orientation, Matrix());
}

TEST(ShapeMirroring, HintedShapesTurnHalfAboutTheChosenAxis)
{
    const float pi = 3.1415927f;
    struct Case
    {
        BlockShape kind;
        D look, up, mirrorAxis;
        int firstHint, secondHint;
        glm::vec3 turnAxis; // zero: no turn
    };
    const Case cases[] = {
        // No hints: about the mirror axis's first perpendicular.
        {BlockShape::OrientedBox, D::PosZ, D::PosY, D::NegX, 0, 0, {0, 1, 0}},
        {BlockShape::OrientedBox, D::PosZ, D::PosY, D::PosY, 0, 0, {1, 0, 0}},
        {BlockShape::OrientedBox, D::PosZ, D::PosY, D::PosZ, 0, 0, {0, 1, 0}},
        // Torpedo launcher (look, right): look off the mirror axis, right on it: about the look axis.
        {BlockShape::OrientedBox, D::PosZ, D::PosY, D::PosX, 1, 3, {0, 0, 1}},
        // Ship name (look, up), both off the mirror axis: no turn.
        {BlockShape::Edge, D::PosZ, D::PosY, D::PosX, 1, 2, {0, 0, 0}},
        // Ship name mirrored along its look: about the up axis.
        {BlockShape::Edge, D::NegZ, D::PosY, D::PosZ, 1, 2, {0, 1, 0}},
        // Light (up only), mirrored along its up: about the perpendicular.
        {BlockShape::OrientedBox, D::PosX, D::NegY, D::PosY, 2, 0, {1, 0, 0}},
        // First hint none, second given: about the second.
        {BlockShape::OrientedBox, D::PosX, D::NegZ, D::PosY, 0, 1, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ShapedBox box = shaped({0, 0, 0}, {1, 1, 1}, c.kind, c.look, c.up);
        auto [kind, orientation] = box.getMirroredOrientation(c.mirrorAxis, c.firstHint, c.secondHint);
        EXPECT_EQ(kind, c.kind);
        Matrix expected =
            c.turnAxis == glm::vec3(0.0f) ? box.getOrientation() : rotate(box.getOrientation(), pi, c.turnAxis);
        EXPECT_EQ(orientation, expected) << c.kind << " mirrored on " << c.mirrorAxis.type;
    }
}

TEST(ShapeMirroring, FindsTheOrientationWhoseCornersMatchTheMirrorImage)
{
    for (BlockShape kind : cutKinds)
    {
        for (auto [look, up] : orientations())
        {
            ShapedBox box = shaped({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kind, look, up);
            for (D axis : {D::NegX, D::PosY, D::PosZ})
            {
                auto [mirroredKind, orientation] = box.getMirroredOrientation(axis, 0, 0);
                BlockShape expectedKind = kind == BlockShape::TwistedCorner1   ? BlockShape::TwistedCorner2
                                          : kind == BlockShape::TwistedCorner2 ? BlockShape::TwistedCorner1
                                                                               : kind;
                EXPECT_EQ(mirroredKind, expectedKind);

                std::vector<glm::vec3> corners, found;
                box.getCorners(corners);
                for (glm::vec3& c : corners)
                    c[axis.axisIndex()] = -c[axis.axisIndex()];
                ShapedBox result = box;
                result.kind = mirroredKind;
                result.setOrientation(orientation);
                result.getCorners(found);
                EXPECT_TRUE(sameSet(corners, found, 1e-3f)) << kind << " look " << look.type << " up " << up.type;
            }
        }
    }
}

TEST(ShapeMirroring, CornerAcrossXKeepsItsKind)
{
    ShapedBox corner = shaped({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, BlockShape::Corner);
    auto [kind, orientation] = corner.getMirroredOrientation(D::PosX, 0, 0);
    EXPECT_EQ(kind, BlockShape::Corner);
    // The corner (+,-,+) with its right angle moves to x < 0: the right axis turns to -X.
    ShapedBox result = corner;
    result.setOrientation(orientation);
    std::vector<glm::vec3> corners;
    result.getCorners(corners);
    EXPECT_TRUE(sameSet(
        corners, {{-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}}, 1e-5f));
}

TEST(ShapeMirroring, TwistedCornersSwapKindAndNeighbouringBlockType)
{
    // The stone twisted corners are the block types 197 and 198, the hologram ones 199 and 200.
    struct Case
    {
        int typeIndex;
        BlockShape kind;
    };
    for (Case c : {Case{197, BlockShape::TwistedCorner1}, Case{199, BlockShape::TwistedCorner1}})
    {
        ShapedBox box = shaped({0, 0, 0}, {1, 1, 1}, c.kind, D::PosX, D::PosY);
        for (D axis : D::allDirections())
        {
            auto [mirroredKind, orientation] = box.getMirroredOrientation(axis, 0, 0);
            EXPECT_EQ(mirroredKind, BlockShape::TwistedCorner2);
            int mirroredType = mirroredBlockTypeIndex(c.typeIndex, mirroredKind);
            EXPECT_EQ(mirroredType, c.typeIndex + 1);

            ShapedBox mirrored = box;
            mirrored.kind = mirroredKind;
            mirrored.setOrientation(orientation);
            auto [back, backOrientation] = mirrored.getMirroredOrientation(axis, 0, 0);
            EXPECT_EQ(back, BlockShape::TwistedCorner1);
            EXPECT_EQ(mirroredBlockTypeIndex(mirroredType, back), c.typeIndex);
        }
    }
    EXPECT_EQ(mirroredBlockTypeIndex(18, BlockShape::OrientedBox), 18);
    EXPECT_EQ(mirroredBlockTypeIndex(4, BlockShape::Corner), 4);
}
