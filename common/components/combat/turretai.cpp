#include "common/components/combat/turretai.h"

#include "common/components/ai/aicomponentview.h"
#include "common/components/ai/interceptpoint.h"
#include "common/components/combat/turret.h"
#include "common/components/crew/crewviews.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/position.h"
#include "common/components/systems/controlunit.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/random.h"
#include "common/world/rules/turretrules.h"

#include <glm/geometric.hpp>

namespace cp
{

namespace
{

constexpr uint32_t fireBit = 64;
constexpr int torpedoEntityType = 11;
constexpr int holographicMatter = 2;
constexpr int aimTries = 10;
// Seconds between two mode evaluations.
constexpr float modeInterval = 0.5f;

int entityTypeOf(const Entity& entity)
{
    const EntityType* type = entity.findComponent<EntityType>();
    return type ? type->getEntityType() : -1;
}

} // namespace

TurretAI::TurretAI(Entity* entity)
    : BaseComponent(entity, Type, Slot), aimBlock(static_cast<uint32_t>(ut::random().next()))
{
}

TurretAI::TurretAI(const TurretAI& other) : TurretAI(static_cast<Entity*>(nullptr))
{
    static_cast<void>(other);
}

void TurretAI::connect()
{
    Entity* entity = getEntity();
    turret = entity->getComponent<Turret>();
    const Weapons::Summary& summary = entity->getComponent<Weapons>()->getSummary();
    reach = summary.reach;
    shotSpeed = summary.shotSpeed;
    category = summary.category;
}

void TurretAI::onSceneChanged(IScene*, IScene* current)
{
    updates.enter(*this, current, 0.5 + ut::random().getFloat(-0.05f, 0.05f));
    parent = nullptr;
    dropTarget();
}

bool TurretAI::isAutonomous() const
{
    return autonomous && turret && turret->isAutomatic();
}

glm::vec3 TurretAI::getAimPoint() const
{
    if (controlUnit && !isAutonomous())
        return controlUnit->getAimedPositionByWeaponGroup(turret->getGroup());
    return aimPoint;
}

bool TurretAI::targetAlive() const
{
    return target.entity && !target.sentinel.expired();
}

Entity* TurretAI::getTarget() const
{
    return targetAlive() ? target.entity : nullptr;
}

ut::uuid TurretAI::getTargetId() const
{
    return targetAlive() ? target.index : ut::uuid();
}

void TurretAI::setTargetById(const ut::uuid& index)
{
    const IScene* scene = getScene();
    target = scene && !index.isNil() ? scene->getEntityReference(index) : EntityReference();
    setCachedTargetId(targetAlive() ? target.index : ut::uuid());
}

void TurretAI::dropTarget()
{
    target = EntityReference();
    setCachedTargetId(ut::uuid());
}

void TurretAI::setCachedTargetId(const ut::uuid& index)
{
    std::lock_guard<std::mutex> guard(cachedTargetIdMutex);
    cachedTargetId = index;
}

ut::uuid TurretAI::getCachedTargetId() const
{
    std::lock_guard<std::mutex> guard(cachedTargetIdMutex);
    return cachedTargetId;
}

const TurretController::Group& TurretAI::groupOrder() const
{
    static const TurretController::Group none;
    const int group = turret ? turret->getGroup() : -1;
    // A group outside 0 to 9 is no group here.
    if (!turretController || group < 0 || group >= TurretController::NumGroups)
        return none;
    return turretController->getGroup(group);
}

bool TurretAI::isPilotFiring() const
{
    return controlUnit && (controlUnit->getControlActionsByWeaponGroup(turret->getGroup()) & fireBit) != 0;
}

bool TurretAI::shouldFire() const
{
    if (isAutonomous())
    {
        if (!lineFree || ownBoarders || !targetAlive())
            return false;
    }
    else if (!isPilotFiring())
        return false;
    return turret->isReadyToFire() && turret->canShoot();
}

bool TurretAI::isAimPointOutOfReach() const
{
    const glm::vec3 offset = getEntity()->getTranslation() - aimPoint;
    return glm::dot(offset, offset) > reach * reach * 0.9f;
}

BlockPlanItem* TurretAI::getTargetBlock() const
{
    Entity* entity = getTarget();
    BspTree* tree = entity ? entity->findComponent<BspTree>() : nullptr;
    if (!tree)
        return nullptr;
    const glm::vec3 local = entity->getInverseWorldMatrix().transformCoord(getEntity()->getTranslation());
    return entity->getBlock(tree->getClosestBlock(local));
}

void TurretAI::update(float elapsed)
{
    Entity* entity = getEntity();
    parent = entity->getParent();
    controlUnit = parent ? parent->findComponent<ControlUnit>() : nullptr;
    turretController = parent ? parent->findComponent<TurretController>() : nullptr;
    shipAI = parent ? dynamic_cast<AIComponentView*>(parent->findComponent(int(cp::Type::ShipAI))) : nullptr;

    double delay = 0.5 + ut::random().getFloat(-0.075f, 0.075f);
    bool fast = false;
    if (turretController && targetAlive())
    {
        setTargetById(target.index);
        if (fireMode() == TurretController::Defensive && targetAlive() &&
            entityTypeOf(*target.entity) == torpedoEntityType)
        {
            delay = 0.01;
            fast = true;
        }
    }
    updates.next(*this, delay);

    if (!parent || !controlUnit || !shipAI || !turretController)
        return;
    if (!turret->isAutomatic())
        return;
    evaluateMode(elapsed);
    if (isOnClient())
    {
        // Targets and aim points come from the server.
        lineFree = true;
        ownBoarders = false;
        return;
    }
    updateTarget(elapsed);
    if (!targetAlive())
        return;
    if (!aim(elapsed))
        return;
    lineFree = fast || gut::isLineOfFireFree(*entity, *target.entity);
    const auto* boarding = dynamic_cast<const BoardingView*>(target.entity->findComponent(int(cp::Type::Boarding)));
    const int32_t boarders = boarding ? boarding->getBoardingFaction() : 0;
    ownBoarders = boarders >= 1 && boarders == entity->getFactionIndex();
}

void TurretAI::evaluateMode(float elapsed)
{
    modeTimer += elapsed;
    if (modeTimer < modeInterval)
        return;
    modeTimer = 0.0f;
    switch (fireMode())
    {
    case TurretController::PlayerControlled:
        autonomous = false;
        break;
    case TurretController::Semiautomatic:
    {
        const glm::vec3 point = !controlUnit || isAutonomous()
                                    ? aimPoint
                                    : controlUnit->getAimedPositionByWeaponGroup(turret->getGroup());
        const Entity* entity = getEntity();
        entity->getComponent<Position>();
        // The pilot aims below the turret's base plane: the turret takes over.
        autonomous = glm::dot(point - entity->getTranslation(), entity->getUp()) < 0.0f;
        break;
    }
    case TurretController::Autofire:
    case TurretController::AttackTarget:
    case TurretController::Defensive:
        autonomous = true;
        break;
    default:
        break;
    }
}

bool TurretAI::aim(float elapsed)
{
    Entity& victim = *target.entity;
    victim.getComponent<Position>();
    glm::vec3 point = victim.getTranslation();
    const Plan* plan = victim.findComponent<Plan>();
    if (!victim.findComponent<DirectFlightPhysics>() && plan && !plan->getItems().empty())
    {
        const std::vector<BlockPlanItem>& items = plan->getItems();
        for (int attempt = 0; attempt < aimTries; ++attempt)
        {
            const BlockPlanItem& item = items[aimBlock % items.size()];
            if (item.block.getBlockType().matter != holographicMatter)
            {
                point = victim.getOrientation().transformCoord(item.block.getBox().centroid());
                break;
            }
            ++aimBlock; // wraps at 2^32
        }
    }
    if (const IScene* scene = getScene(); scene && !scene->containsEntity(&victim))
    {
        dropTarget();
        return false;
    }
    const glm::vec3 targetVelocity = victim.getVelocity();
    point += targetVelocity * elapsed;
    const glm::vec3 relative = targetVelocity - (parent ? parent->getVelocity() : glm::vec3(0.0f));
    aimPoint = calculateInterceptPoint(getEntity()->getTranslation(), shotSpeed, point, relative);
    return true;
}

bool TurretAI::aboveHorizon(const Entity& candidate) const
{
    const Entity* entity = getEntity();
    return !(glm::dot(candidate.getTranslation() - entity->getTranslation(), entity->getUp()) < 0.0f);
}

} // namespace cp
