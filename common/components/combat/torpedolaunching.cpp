// The firing side of the torpedo launcher: its update, the launches the ship
// AI asks for, and the creation of torpedo entities.
#include "common/components/combat/torpedolauncher.h"

#include "common/components/combat/torpedo.h"
#include "common/components/combat/torpedoai.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <mutex>

namespace cp
{

namespace
{

// Seconds before a shaft can fire again.
constexpr float ShaftCooldown = 4.0f;
// Seconds before the AI's next launch.
constexpr float AILaunchCooldown = 15.0f;
// Metres per second added to the craft's velocity along the eject direction.
constexpr float EjectionSpeed = 10.0f;
// The drift lasts the distance to the clear point at this speed.
constexpr float DriftSpeed = 10.0f;

} // namespace

void TorpedoLauncher::update(float timeStep)
{
    Entity* entity = getEntity();
    const ControlUnit* unit = entity ? entity->findComponent<ControlUnit>() : nullptr;
    if (!unit)
        return;

    if (unit->isFiringTorpedoes(0))
        fireShafts();

    if (launchRequested)
    {
        launchNext(AILaunchCooldown);
        launchRequested = false;
    }

    // The AI's cooldown runs only while something is selected.
    if (!unit->getSelectedObjectId(0).isNil())
        launchCooldown = std::max(launchCooldown - timeStep, 0.0f);
    for (auto& [number, shaft] : shafts)
        shaft.cooldown = std::max(shaft.cooldown - timeStep, 0.0f);

    loadShaftsAutomatically();
}

void TorpedoLauncher::fireShafts()
{
    const ControlUnit* unit = getEntity()->findComponent<ControlUnit>();
    for (int32_t number : getShafts())
    {
        const Shaft* shaft = getShaft(number);
        // Group 0 fires nothing; a group outside 1 to 9 is no group.
        if (!shaft || !shaft->enabled || shaft->storage.torpedoes.empty() || shaft->weaponGroup <= NoWeaponGroup ||
            shaft->weaponGroup > MaxWeaponGroup || !unit->activeWeaponGroups[size_t(shaft->weaponGroup)] ||
            shaft->cooldown > 0.0f)
            continue;

        const int index = int(shaft->storage.torpedoes.size()) - 1;
        const TorpedoTemplate fired = shaft->storage.torpedoes.back();
        const LaunchGeometry geometry = shaft->geometry;
        removeTorpedo(number, index);
        launchTorpedo(geometry, fired);
        shafts.at(number).cooldown = ShaftCooldown;
    }
}

const TorpedoTemplate* TorpedoLauncher::getNextLaunchTorpedo() const
{
    if (launchCooldown > 0.0f)
        return nullptr;
    const Entity* entity = getEntity();
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    if (!plan || !plan->getRoot())
        return nullptr;
    int shaft = Storage, index = 0;
    return findNextTorpedo(shaft, index);
}

const TorpedoTemplate* TorpedoLauncher::findNextTorpedo(int& shaft, int& index) const
{
    shaft = Storage;
    const Entity* entity = getEntity();
    // Players choose their torpedoes by loading shafts; AI crafts fire anything.
    const bool playerCraft = entity && (entity->isAllianceOwned() || entity->isPlayerOwned());
    for (const auto& [number, candidate] : shafts)
    {
        if ((playerCraft && !candidate.enabled) || candidate.storage.torpedoes.empty())
            continue;
        shaft = number;
        index = int(candidate.storage.torpedoes.size()) - 1;
        return &candidate.storage.torpedoes.back();
    }
    if (playerCraft || storage.torpedoes.empty())
        return nullptr;
    index = int(storage.torpedoes.size()) - 1;
    return &storage.torpedoes.back();
}

bool TorpedoLauncher::launchNext(float cooldown)
{
    if (launchCooldown > 0.0f)
        return false;
    const Entity* entity = getEntity();
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    const BlockPlanItem* root = plan ? plan->getRoot() : nullptr;
    if (!root)
        return false;
    int shaft = Storage, index = 0;
    const TorpedoTemplate* found = findNextTorpedo(shaft, index);
    if (!found)
        return false;

    const TorpedoTemplate torpedo = *found;
    removeTorpedo(shaft, index);
    // Out of the root block towards the craft's -X, pointing along its +Z.
    ShapedBox box(root->block.getBox(), BlockShape::OrientedBox, CartesianDirection::PosZ, CartesianDirection::NegY);
    launchTorpedo(computeLaunchGeometry(box), torpedo);
    launchCooldown = cooldown;
    return true;
}

Entity* TorpedoLauncher::launchTorpedo(const LaunchGeometry& geometry, const TorpedoTemplate& torpedo)
{
    const LockedScene locked = getLockedScene();
    Entity* craft = getEntity();
    if (!locked.scene || !locked.scene->isServerSector() || !craft)
        return nullptr;

    const Matrix& world = craft->getOrientation();
    const glm::vec3 eject = world.transformNormal(geometry.ejectDirection);
    const glm::vec3 look = world.transformNormal(geometry.look);
    const glm::vec3 start = world.transformCoord(geometry.centre);

    ut::uuid targetId;
    int32_t targetFaction = 0;
    {
        std::lock_guard lock(*locked.mutex);
        const ControlUnit* unit = craft->findComponent<ControlUnit>();
        const ut::uuid selected = unit ? unit->getSelectedObjectId(0) : ut::uuid();
        if (const Entity* target = selected.isNil() ? nullptr : locked.scene->getEntity(selected))
        {
            targetId = target->getIndex();
            targetFaction = target->getFactionIndex();
        }
    }

    TorpedoDescriptor descriptor = torpedo.makeDescriptor();
    TorpedoAI* ai = descriptor.getComponent<TorpedoAI>();
    ai->target = targetId;
    ai->setDriftTime(glm::distance(geometry.exitPoint, geometry.clearPoint) / DriftSpeed);
    Torpedo* flying = descriptor.getComponent<Torpedo>();
    flying->setShootingCraft(craft->getIndex());
    flying->intendedTargetFaction = targetFaction;
    flying->firedByAIControlledPlayerShip = !craft->hasPilot();
    descriptor.getComponent<Owner>()->setFactionIndex(craft->getFactionIndex());
    // The torpedo's up axis is the eject direction.
    descriptor.getComponent<Position>()->setTransform(MatrixLookUpPosition(look, eject, start));
    descriptor.getComponent<Velocity>()->setVelocity(craft->getPreciseVelocity() + glm::dvec3(EjectionSpeed * eject));
    descriptor.getComponent<DirectFlightPhysics>()->drifting = true;

    Entity* launched = nullptr;
    {
        std::lock_guard lock(*locked.mutex);
        launched = locked.scene->createEntity(std::move(descriptor));
    }
    notifyTorpedoLaunched(*launched);
    return launched;
}

void TorpedoLauncher::notifyTorpedoLaunched(Entity& torpedo)
{
    DataStream event;
    event << int32_t(Launched) << torpedo.getIndex();
    sendEvent(event);
    launchReceivers.notify([&](LaunchCallbackReceiver& r) { r.onTorpedoLaunched(*this, torpedo); });
    recomputeRequiredEnergy();
}

} // namespace cp
