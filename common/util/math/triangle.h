#pragma once

#include <glm/vec3.hpp>

#include <vector>

class Matrix;
class Sphere;

// A triangle prepared for separating-axis tests: corners, the face normal
// (towards the side from which p0, p1, p2 run counter-clockwise) and the unit
// edge directions, each safely normalised.
class Triangle
{
public:
    Triangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);

    // The out vectors are resized to the stated count, then overwritten.
    void getCorners(std::vector<glm::vec3>& corners) const;
    // Centred at the centroid, radius the smallest corner distance.
    Sphere centroidSphere() const;
    // p0, p1, p2, normal, e01, e02, e12 with the counts 3, 1, 3.
    void getSatGeometry(std::vector<glm::vec3>& geometry, int& corners, int& faceAxes, int& edgeAxes) const;
    // The same with corners placed by m and axes turned by m (not normalised again).
    void getSatGeometry(std::vector<glm::vec3>& geometry, int& corners, int& faceAxes, int& edgeAxes,
                        const Matrix& m) const;
    // normal, e01, e02, e12, then normal × each edge (not normalised again).
    void getSeparatingAxes(std::vector<glm::vec3>& axes) const;

    glm::vec3 p0, p1, p2;
    glm::vec3 normal;
    glm::vec3 e01, e02, e12;
};
