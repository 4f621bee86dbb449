#include "common/util/math/sat.h"

#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

const float infinity = std::numeric_limits<float>::infinity();

ShapedBox cube(glm::vec3 lower, float size = 1.0f, BlockShape kind = BlockShape::Default)
{
    return ShapedBox(Box::fromCorners(lower, lower + glm::vec3(size)), kind);
}

// The separating-axis lists of a box, as the tests pass them around.
struct Lists
{
    std::vector<glm::vec3> vertices, faceAxes, edgeAxes;

    explicit Lists(const ShapedBox& box, const Matrix& m = Matrix())
    {
        box.getCorners(vertices, m);
        box.getFaceAxes(faceAxes, m);
        box.getEdgeAxes(edgeAxes, m);
    }
};

bool penetrate(const Lists& a, const Lists& b, glm::vec3& contact, glm::vec3& axis, float& depth)
{
    return satPenetration(a.vertices, b.vertices, a.faceAxes, b.faceAxes, a.edgeAxes, b.edgeAxes, contact, axis, depth);
}

} // namespace

TEST(SatTest, TouchingCubesDoNotIntersectAndOverlappingOnesPenetrate)
{
    Lists a(cube({0, 0, 0})), touching(cube({1, 0, 0})), overlapping(cube({0.75f, 0, 0}));
    EXPECT_FALSE(
        satIntersects(a.vertices, touching.vertices, a.faceAxes, touching.faceAxes, a.edgeAxes, touching.edgeAxes));
    EXPECT_TRUE(satIntersects(a.vertices, overlapping.vertices, a.faceAxes, overlapping.faceAxes, a.edgeAxes,
                              overlapping.edgeAxes));

    glm::vec3 contact, axis;
    float depth;
    ASSERT_TRUE(penetrate(a, overlapping, contact, axis, depth));
    EXPECT_FLOAT_EQ(depth, 0.25f);
    EXPECT_EQ(axis, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(contact.x, 0.75f);
    EXPECT_TRUE(cube({0.75f, 0, 0}).contains(contact));

    // Seen from B the depth is the same and the axis points the other way.
    glm::vec3 backContact, backAxis;
    float backDepth;
    ASSERT_TRUE(penetrate(overlapping, a, backContact, backAxis, backDepth));
    EXPECT_FLOAT_EQ(backDepth, depth);
    EXPECT_EQ(backAxis, -axis);
    EXPECT_FLOAT_EQ(backContact.x, 1.0f);

    // The packed and pointer forms agree with the vector form.
    std::vector<glm::vec3> packedA, packedB;
    std::uint32_t va, fa, ea, vb, fb, eb;
    cube({0, 0, 0}).getSatGeometry(packedA, va, fa, ea);
    cube({0.75f, 0, 0}).getSatGeometry(packedB, vb, fb, eb);
    EXPECT_TRUE(satIntersects(packedA.data(), va, fa, ea, packedB.data(), vb, fb, eb));
    glm::vec3 packedContact, packedAxis;
    float packedDepth;
    ASSERT_TRUE(
        satPenetration(packedA.data(), va, fa, ea, packedB.data(), vb, fb, eb, packedContact, packedAxis, packedDepth));
    EXPECT_EQ(packedDepth, depth);
    EXPECT_EQ(packedAxis, axis);
    EXPECT_EQ(packedContact.x, 0.75f); // a corner of B; the plain lists order them differently
    cube({1, 0, 0}).getSatGeometry(packedB, vb, fb, eb);
    EXPECT_FALSE(satIntersects(packedA.data(), va, fa, ea, packedB.data(), vb, fb, eb));
}

TEST(SatTest, EdgePairsDecideCrossedBoxes)
{
    // B is turned 45 degrees about z and then about x, and moved along the
    // diagonal towards A's top front edge: only an axis across two edges can
    // separate them before the faces do.
    ShapedBox box = cube({-0.5f, -0.5f, -0.5f});
    Lists a(box);
    glm::vec3 direction = glm::normalize(glm::vec3(0, 1, 1));
    Matrix turn = rotate(rotate(0.78539819f, {0, 0, 1}), 0.78539819f, {1, 0, 0});

    float boundary = -1.0f;
    for (float t = 2.0f; t > 0.5f; t -= 0.001f)
    {
        Lists b(box, translate(turn, direction * t));
        bool full = satIntersects(a.vertices, b.vertices, a.faceAxes, b.faceAxes, a.edgeAxes, b.edgeAxes);
        bool facesOnly = satIntersects(a.vertices, b.vertices, a.faceAxes, b.faceAxes, a.edgeAxes, {});
        EXPECT_TRUE(full <= facesOnly);
        if (full)
        {
            boundary = t;
            break;
        }
    }
    ASSERT_GT(boundary, 0.0f);
    Lists justApart(box, translate(turn, direction * (boundary + 0.01f)));
    EXPECT_FALSE(
        satIntersects(a.vertices, justApart.vertices, a.faceAxes, justApart.faceAxes, a.edgeAxes, justApart.edgeAxes));
    EXPECT_TRUE(satIntersects(a.vertices, justApart.vertices, a.faceAxes, justApart.faceAxes, a.edgeAxes, {}));

    // Just overlapping, the contact lies between the two edges, near A's top front edge.
    Lists b(box, translate(turn, direction * (boundary - 0.01f)));
    glm::vec3 contact, axis;
    float depth;
    ASSERT_TRUE(penetrate(a, b, contact, axis, depth));
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 0.03f);
    EXPECT_NEAR(contact.y, 0.5f, 0.02f);
    EXPECT_NEAR(contact.z, 0.5f, 0.02f);
    EXPECT_GT(glm::dot(axis, direction), 0.0f);
}

TEST(SatTest, EmptyShapesAndEmptyAxisLists)
{
    Lists a(cube({0, 0, 0}));
    std::vector<glm::vec3> none;
    EXPECT_FALSE(satIntersects(a.vertices, none, a.faceAxes, none, a.edgeAxes, none));
    glm::vec3 contact, axis;
    float depth;
    EXPECT_FALSE(satPenetration(a.vertices, none, a.faceAxes, none, a.edgeAxes, none, contact, axis, depth));

    // Without axes nothing separates, even far apart.
    Lists far(cube({100, 0, 0}));
    EXPECT_TRUE(satIntersects(a.vertices, far.vertices, none, none, none, none));
    EXPECT_TRUE(satIntersectsOnAxes(a.vertices.data(), 8, far.vertices.data(), 8, nullptr, 0));
    EXPECT_TRUE(satPenetration(a.vertices, far.vertices, none, none, none, none, contact, axis, depth));
    EXPECT_EQ(depth, infinity);
    EXPECT_EQ(axis, glm::vec3(0.0f));

    // Exactly parallel edges are skipped, so two cubes are decided by their faces.
    Lists b(cube({0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(satIntersects(a.vertices, b.vertices, none, none, a.edgeAxes, b.edgeAxes));
}

TEST(SatTest, PenetrationOutputsOnFailureFollowTheFailingStep)
{
    Lists a(cube({0, 0, 0})), apartOnX(cube({2, 0, 0}));
    glm::vec3 contact(9.0f), axis(9.0f);
    float depth = 9.0f;
    // A's own face axis separates (after z and y overlapped by 1): the axis is
    // cleared, the depth keeps the best overlap so far.
    EXPECT_FALSE(penetrate(a, apartOnX, contact, axis, depth));
    EXPECT_EQ(axis, glm::vec3(0.0f));
    EXPECT_EQ(depth, 1.0f);

    // Only B's face axis separates: axis and depth cleared.
    Lists noFaces = a;
    noFaces.faceAxes.clear();
    EXPECT_FALSE(penetrate(noFaces, apartOnX, contact, axis, depth));
    EXPECT_EQ(axis, glm::vec3(0.0f));
    EXPECT_EQ(depth, 0.0f);
}

TEST(SatTest, ShapedBoxesMeetThroughTheirMatrices)
{
    ShapedBox a = cube({0, 0, 0});
    ShapedBox b = cube({0, 0, 0});
    EXPECT_FALSE(intersects(a, b, translate(glm::vec3(1.5f, 0, 0))));
    EXPECT_TRUE(intersects(a, b, translate(glm::vec3(0.5f, 0, 0))));
    EXPECT_FALSE(intersects(a, translate(glm::vec3(10, 0, 0)), b, translate(glm::vec3(0.5f, 0, 0))));
    EXPECT_TRUE(intersects(a, translate(glm::vec3(10, 0, 0)), b, translate(glm::vec3(10.5f, 0, 0))));

    glm::vec3 contact, axis;
    float depth;
    ASSERT_TRUE(penetration(a, b, translate(glm::vec3(0, 0.9f, 0)), contact, axis, depth));
    EXPECT_NEAR(depth, 0.1f, 1e-6f);
    EXPECT_EQ(glm::abs(axis), glm::vec3(0, 1, 0));
    EXPECT_GT(axis.y, 0.0f);
    ASSERT_TRUE(penetration(a, translate(glm::vec3(0, 0.9f, 0)), b, Matrix(), contact, axis, depth));
    EXPECT_LT(axis.y, 0.0f);

    // A wedge's slope lets a cube sit where the box of the wedge would collide.
    ShapedBox wedge(Box::fromCorners({0, 0, 0}, {1, 1, 1}), BlockShape::Edge);
    ShapedBox small = cube({0, 0, 0}, 0.2f);
    EXPECT_FALSE(intersects(wedge, small, translate(glm::vec3(0.4f, 0.75f, 0.05f))));
    EXPECT_TRUE(intersects(wedge, small, translate(glm::vec3(0.4f, 0.3f, 0.6f))));
}

TEST(SatTest, SpheresAgainstShapes)
{
    ShapedBox box = cube({-1, -1, -1}, 2.0f);
    EXPECT_FALSE(intersects(box, Sphere(glm::vec3(2, 0, 0), 1.0f))); // touching
    EXPECT_TRUE(intersects(box, Sphere(glm::vec3(2, 0, 0), 1.01f)));

    glm::vec3 axis(5.0f);
    float depth;
    ASSERT_TRUE(penetration(box, Sphere(glm::vec3(1.5f, 0.2f, 0), 1.0f), axis, depth));
    EXPECT_NEAR(depth, 0.5f, 1e-6f);
    EXPECT_EQ(axis, glm::vec3(1, 0, 0)); // towards the sphere
    ASSERT_TRUE(penetration(box, Sphere(glm::vec3(0, -1.75f, 0.1f), 1.0f), axis, depth));
    EXPECT_NEAR(depth, 0.25f, 1e-6f);
    EXPECT_EQ(axis, glm::vec3(0, -1, 0));

    // Zero axes are skipped; with no axes the sphere always meets the shape.
    std::vector<glm::vec3> vertices = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(satIntersectsSphere(vertices, Sphere(glm::vec3(50, 0, 0), 1.0f), {{0, 0, 0}}));
    EXPECT_FALSE(satIntersectsSphere(vertices, Sphere(glm::vec3(50, 0, 0), 1.0f), {{0, 0, 0}, {2, 0, 0}}));
    axis = glm::vec3(5.0f);
    EXPECT_TRUE(satPenetrationSphere(vertices, Sphere(glm::vec3(50, 0, 0), 1.0f), {}, axis, depth));
    EXPECT_EQ(depth, infinity);
    EXPECT_EQ(axis, glm::vec3(5.0f));
    // Along an axis that is not of unit length the overlap is in parameter units.
    ASSERT_TRUE(satPenetrationSphere(vertices, Sphere(glm::vec3(1.5f, 0, 0), 1.0f), {{2, 0, 0}}, axis, depth));
    EXPECT_EQ(axis, glm::vec3(2, 0, 0));
    EXPECT_FLOAT_EQ(depth, 0.75f); // min(0.75 + 1 - 0, 0.5 - (0.75 - 1))
}

TEST(SatTest, SatShapeKeepsTheBoxesGeometryAndPlanes)
{
    ShapedBox box(Box::fromCorners({0, 0, 0}, {1, 2, 3}), BlockShape::Corner);
    SatShape shape(box);
    EXPECT_EQ(shape.vertexCount, 4u);
    EXPECT_EQ(shape.faceAxisCount, 4u);
    EXPECT_EQ(shape.edgeAxisCount, 6u);
    ASSERT_EQ(shape.geometry.size(), 14u);
    EXPECT_EQ(shape.planes.size(), 4u);

    Matrix m = translate(rotate(1.0f, glm::normalize(glm::vec3(1, 1, 0))), {0, 5, 0});
    SatShape moved(box, m);
    std::vector<glm::vec3> transformed;
    shape.transformGeometry(transformed, m);
    ASSERT_EQ(transformed.size(), moved.geometry.size());
    for (std::size_t i = 0; i < transformed.size(); ++i)
        EXPECT_TRUE(ut::equals(transformed[i], moved.geometry[i], 1e-5f)) << i;
    EXPECT_TRUE(ut::equals(transformed[0], m.transformCoord(shape.geometry[0]), 0.0f));
    EXPECT_TRUE(ut::equals(transformed[4], m.transformNormal(shape.geometry[4]), 0.0f));

    std::vector<Plane> planes;
    shape.transformPlanes(planes, m);
    ASSERT_EQ(planes.size(), moved.planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i)
    {
        EXPECT_TRUE(ut::equals(planes[i].normal, moved.planes[i].normal, 1e-5f)) << i;
        EXPECT_NEAR(planes[i].d, moved.planes[i].d, 1e-4f) << i;
    }

    SatShape reused(cube({0, 0, 0}));
    reused.set(box);
    EXPECT_EQ(reused.geometry, shape.geometry);
    EXPECT_EQ(reused.vertexCount, 4u);
}

TEST(SatTest, CountsAndMarksPointsInsideThePlanes)
{
    SatShape shape(cube({0, 0, 0}));
    std::vector<glm::vec3> points = {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, {1.01f, 0.5f, 0.5f}, {-2, 0, 0}};
    EXPECT_EQ(countPointsInside(shape.planes, points), 2u);
    std::vector<bool> inside(4, true);
    EXPECT_EQ(markPointsInside(shape.planes, points, inside), 2u);
    EXPECT_EQ(inside, (std::vector<bool>{true, true, false, false}));

    EXPECT_EQ(countPointsInside(shape.planes, {}), 0u);
    EXPECT_EQ(countPointsInside({}, points), 4u);
}

TEST(SatTest, ClipsRaysAgainstThePlanes)
{
    SatShape shape(cube({0, 0, 0}));
    // Starting inside.
    EXPECT_TRUE(clipRay(shape.planes, Ray({0.5f, 0.5f, 0.5f}, {1, 0, 0}), 0.0f, 1.0f));
    // Parallel to a face and outside it, whatever the stretch.
    EXPECT_FALSE(clipRay(shape.planes, Ray({-5, 1.5f, 0.5f}, {1, 0, 0}), 0.0f, infinity));
    // Pointing away, or stopping short.
    EXPECT_FALSE(clipRay(shape.planes, Ray({-1, 0.5f, 0.5f}, {-1, 0, 0}), 0.0f, infinity));
    EXPECT_FALSE(clipRay(shape.planes, Ray({-1, 0.5f, 0.5f}, {0.5f, 0, 0}), 0.0f, 1.0f));

    glm::vec3 entry, exit, entryNormal(7.0f), exitNormal(7.0f);
    float tEnter, tExit;
    Ray ray({-1, 0.5f, 0.25f}, {4, 0, 0});
    ASSERT_TRUE(clipRay(shape.planes, ray, entry, exit, 0.0f, 1.0f));
    EXPECT_EQ(entry, glm::vec3(0, 0.5f, 0.25f));
    EXPECT_EQ(exit, glm::vec3(1, 0.5f, 0.25f));
    ASSERT_TRUE(clipRay(shape.planes, ray, 0.0f, 1.0f, entry, entryNormal, exit, exitNormal, tEnter, tExit));
    EXPECT_FLOAT_EQ(tEnter, 0.25f);
    EXPECT_FLOAT_EQ(tExit, 0.5f);
    EXPECT_EQ(entryNormal, glm::vec3(-1, 0, 0));
    EXPECT_EQ(exitNormal, glm::vec3(1, 0, 0));

    // A thick ray meets the box that its line misses by 0.05.
    Ray thick({-1, 1.05f, 0.5f}, {1, 0, 0});
    EXPECT_FALSE(clipRay(shape.planes, thick, entry, 0.0f, infinity));
    thick.thickness = 0.2f;
    ASSERT_TRUE(clipRay(shape.planes, thick, entry, 0.0f, infinity));
    EXPECT_NEAR(entry.x, -0.1f, 1e-6f);

    // No planes: the whole stretch, no normal written.
    entryNormal = glm::vec3(7.0f);
    ASSERT_TRUE(clipRay({}, ray, 0.5f, 2.0f, entry, entryNormal, exit, exitNormal, tEnter, tExit));
    EXPECT_EQ(tEnter, 0.5f);
    EXPECT_EQ(tExit, 2.0f);
    EXPECT_EQ(entryNormal, glm::vec3(7.0f));
}
