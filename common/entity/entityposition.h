#pragma once

#include "common/data/serializable.h"
#include "common/util/math/matrix.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// The placement of an entity in its sector: a double-precision translation,
// the pivot of the entity's own frame that lies at it, the three rotation
// axes (stored as given, never normalised) and the cached single-precision
// world matrix, which maps a local point p to R·(p − pivot) + translation.
// Every setter except set() rebuilds the matrix at once.
class EntityPosition : public Serializable
{
public:
    EntityPosition() = default;
    // Axes from the rotation's right, up and look; pivot 0.
    EntityPosition(const glm::dvec3& translation, const Matrix& rotation);
    EntityPosition(const glm::dvec3& translation, const glm::vec3& pivot, const glm::vec3& look,
                   const glm::vec3& right, const glm::vec3& up);

    void setTranslation(const glm::dvec3& translation);
    void setTranslation(const glm::vec3& translation);
    // Moves the pivot while the entity keeps its place in the world.
    void setPivot(const glm::vec3& pivot);
    // Axes from the matrix; translation and pivot stay.
    void setRotation(const Matrix& rotation);
    // Axes and translation from m, which becomes the cached matrix as it is;
    // the pivot is neither changed nor applied.
    void set(const Matrix& m);
    void setLook(const glm::dvec3& look);
    void setLook(const glm::vec3& look);
    void setRight(const glm::dvec3& right);
    void setRight(const glm::vec3& right);
    void setUp(const glm::dvec3& up);
    void setUp(const glm::vec3& up);
    void rebuildMatrix();

    // The rotation alone: rows right, up, look, no translation.
    Matrix getRotation() const;
    // Through the cached matrix in floats, as a point or as a direction.
    glm::dvec3 transformCoord(const glm::dvec3& p) const;
    glm::dvec3 transformNormal(const glm::dvec3& d) const;

    const glm::dvec3& getTranslation() const { return translation; }
    const glm::vec3& getPivot() const { return pivot; }
    const glm::vec3& getLook() const { return look; }
    const glm::vec3& getRight() const { return right; }
    const glm::vec3& getUp() const { return up; }
    const Matrix& getMatrix() const { return matrix; }

    // 52 bytes: translation (3 doubles), rotation quaternion x, y, z, w, pivot (3 floats).
    void serialize(IOutDataStream& out) const override;
    // Throws std::out_of_range for a short stream and std::runtime_error for a
    // non-finite translation, quaternion or pivot; the placement is then unchanged.
    void deserialize(IInDataStream& in) override;

private:
    glm::dvec3 translation{0.0};
    glm::vec3 pivot{0.0f};
    glm::vec3 look{0.0f, 0.0f, 1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    Matrix matrix;
};

// The quaternion of the rotation in m's upper 3×3: of the candidates w, x, y,
// z the largest (ties to the earlier) is taken; the others are the matching
// off-diagonal sums or differences times 0.25, divided by it. Not normalised.
glm::quat quaternionFromRotation(const Matrix& m);
