#include "common/util/math/triangle.h"

#include "common/util/math/matrix.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>

Triangle::Triangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
    : p0(p0), p1(p1), p2(p2), normal(ut::safeNormalize(glm::cross(p1 - p0, p2 - p0))), e01(ut::safeNormalize(p1 - p0)),
      e02(ut::safeNormalize(p2 - p0)), e12(ut::safeNormalize(p2 - p1))
{
}

void Triangle::getCorners(std::vector<glm::vec3>& corners) const
{
    corners.resize(3);
    corners[0] = p0;
    corners[1] = p1;
    corners[2] = p2;
}

Sphere Triangle::centroidSphere() const
{
    const glm::vec3 c = (p0 + p1 + p2) / 3.0f;
    return Sphere(c, std::min({glm::distance(c, p0), glm::distance(c, p1), glm::distance(c, p2)}));
}

void Triangle::getSatGeometry(std::vector<glm::vec3>& geometry, int& corners, int& faceAxes, int& edgeAxes) const
{
    geometry.resize(7);
    geometry[0] = p0;
    geometry[1] = p1;
    geometry[2] = p2;
    geometry[3] = normal;
    geometry[4] = e01;
    geometry[5] = e02;
    geometry[6] = e12;
    corners = 3;
    faceAxes = 1;
    edgeAxes = 3;
}

void Triangle::getSatGeometry(std::vector<glm::vec3>& geometry, int& corners, int& faceAxes, int& edgeAxes,
                              const Matrix& m) const
{
    getSatGeometry(geometry, corners, faceAxes, edgeAxes);
    for (int i = 0; i < 3; ++i)
        geometry[i] = m.transformCoord(geometry[i]);
    for (int i = 3; i < 7; ++i)
        geometry[i] = m.transformNormal(geometry[i]);
}

void Triangle::getSeparatingAxes(std::vector<glm::vec3>& axes) const
{
    axes.resize(7);
    axes[0] = normal;
    axes[1] = e01;
    axes[2] = e02;
    axes[3] = e12;
    axes[4] = glm::cross(normal, e01);
    axes[5] = glm::cross(normal, e02);
    axes[6] = glm::cross(normal, e12);
}
