#include "common/world/rules/turretrules.h"

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/position.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/localization.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

namespace gut
{

namespace
{

constexpr int engineType = 3;
constexpr int thrusterType = 7;
constexpr int hangarType = 10;
constexpr int holographicMatter = 2;
constexpr int engineExhaustFace = CartesianDirection::NegZ;

float boundingRadius(const Entity& entity)
{
    const cp::BoundingSphere* sphere = entity.findComponent<cp::BoundingSphere>();
    return sphere ? sphere->getRadius() : 0.0f;
}

bool blocks(const Entity& candidate, const Entity& shooter, const glm::vec3& from, const glm::vec3& to)
{
    const cp::BspTree* tree = candidate.findComponent<cp::BspTree>();
    const cp::Intersection* intersection = candidate.findComponent<cp::Intersection>();
    if (tree && intersection && boundingRadius(candidate) >= 3.0f * boundingRadius(shooter))
        return intersection->intersectsRay(Ray(from, to - from));
    const cp::BoundingBox* box = candidate.findComponent<cp::BoundingBox>();
    if (!box)
        return false;
    const Matrix& toLocal = candidate.getInverseWorldMatrix();
    const glm::vec3 localFrom = toLocal.transformCoord(from);
    const Ray local(localFrom, toLocal.transformCoord(to) - localFrom);
    // The segment runs over the parameters 0 to 1 of the local ray.
    return static_cast<const Box&>(*box).intersect(local, 0.0f, 1.0f);
}

} // namespace

int checkTurretPlacement(const Entity&, const Matrix&, float, const CartesianDirection& face,
                         const BlockPlanItem& carrier, std::string& message, bool)
{
    const Block::Block& block = carrier.block;
    if (block.getBlockType().matter == holographicMatter)
    {
        message = "You cannot build a turret onto holographic blocks."_t;
        return 5;
    }
    const int type = block.getBlockTypeNumber();
    if (type == engineType && face.type == engineExhaustFace)
    {
        message = "You cannot build a turret onto an engine."_t;
        return 1;
    }
    if (type == thrusterType)
    {
        message = "You cannot build a turret onto a thruster."_t;
        return 1;
    }
    if (type == hangarType)
    {
        const CartesianDirection opening = CartesianDirection::fromVector(block.getOrientation().getRight());
        if (opening.axisIndex() == face.axisIndex())
        {
            message = "You cannot build a turret onto hangar openings."_t;
            return 1;
        }
    }
    return 0;
}

bool isLineOfFireFree(const Entity& shooter, const Entity& target)
{
    shooter.getComponent<cp::Position>();
    target.getComponent<cp::Position>();
    const glm::vec3 from = shooter.getTranslation();
    const glm::vec3 to = target.getTranslation();
    const IScene* scene = shooter.getScene();
    if (!scene)
        return true;

    const Entity* parent = shooter.getParent();
    const bool aiShooter = shooter.isAIOwned();
    const auto& enemies = scene->getEnemies(shooter.getFactionIndex());
    const Sphere around((from + to) * 0.5f, glm::length(to - from) * 0.5f);
    for (Entity* candidate : scene->getEntitiesInSphere(around))
    {
        if (candidate == &shooter || candidate == &target || candidate == parent)
            continue;
        const cp::Owner* owner = candidate->findComponent<cp::Owner>();
        if (!owner || owner->getFactionIndex() <= 0 || enemies.contains(candidate))
            continue;
        if (aiShooter && candidate->isAIOwned())
            continue;
        if (blocks(*candidate, shooter, from, to))
            return false;
    }
    return true;
}

} // namespace gut
