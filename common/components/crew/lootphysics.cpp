#include "common/components/crew/lootphysics.h"

#include "common/components/crew/cargobay.h"
#include "common/components/crew/crew.h"
#include "common/components/crew/loot.h"
#include "common/components/crew/lootattractor.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace cp
{

namespace
{

constexpr int32_t torpedoType = 11;
constexpr int turretLootType = 455;
constexpr int systemUpgradeLootType = 456;
constexpr float searchInterval = 1.0f;
constexpr float restingSpeed = 0.001f;
constexpr float pullAcceleration = 50.0f;
constexpr float maxPullSpeed = 100.0f;
// The least search radius in a scene without players, where attractors reach 100.
constexpr float unattendedSearchRange = 100.0f;

// A timer that lapses; 0 and infinity never do.
void countDown(float& time, int32_t& player, float timeStep)
{
    if (!(time > 0.0f) || std::isinf(time))
        return;
    time -= timeStep;
    if (time <= 0.0f)
    {
        time = 0.0f;
        player = -1;
    }
}

} // namespace

LootPhysics::LootPhysics(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

LootPhysics::LootPhysics(const LootPhysics& other)
    : BaseComponent(other), reservedPlayer(other.reservedPlayer), excludedPlayer(other.excludedPlayer),
      timeAlive(other.timeAlive), timeAliveThreshold(other.timeAliveThreshold), reservedTime(other.reservedTime),
      exclusionTime(other.exclusionTime), target(other.target), searchTimer(other.searchTimer),
      pullSpeed(other.pullSpeed)
{
}

void LootPhysics::registerCollectedReceiver(CallbackReceiver* receiver, int32_t priority)
{
    collectedReceivers.add(receiver, priority);
}

void LootPhysics::onSceneChanged(IScene*, IScene* current)
{
    if (current)
        registerForUpdate();
}

void LootPhysics::deleteLoot()
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    std::lock_guard lock(*locked.mutex);
    locked.scene->setForDeletion(getEntity(), 0);
    deletionRequested = true;
}

void LootPhysics::update(float timeStep)
{
    if (deletionRequested)
        return;
    Entity& loot = *getEntity();
    timeAlive += timeStep;
    if (timeAlive > timeAliveThreshold)
    {
        bool keep = false;
        if (loot.findComponent(turretLootType) || loot.findComponent(systemUpgradeLootType))
        {
            const LockedScene locked = getLockedScene();
            if (locked.scene)
            {
                std::lock_guard lock(*locked.mutex);
                keep = locked.scene->hasPlayers();
            }
        }
        if (!keep)
        {
            deleteLoot();
            return;
        }
    }
    countDown(exclusionTime, excludedPlayer, timeStep);
    countDown(reservedTime, reservedPlayer, timeStep);

    auto* velocityComponent = loot.getComponent<Velocity>();
    Entity* collector = findCollector(timeStep);
    glm::dvec3 velocity = velocityComponent->getVelocity();
    const double speed = glm::length(velocity);
    if (!(speed > restingSpeed) && !collector)
    {
        if (speed > 0.0)
            velocityComponent->setVelocity(glm::dvec3(0.0));
        return;
    }
    auto* position = loot.getComponent<Position>();
    position->moveTo(loot.getPreciseTranslation() + velocity * double(timeStep));
    velocity -= velocity * (0.5 * double(timeStep));
    if (collector)
        pullTowards(timeStep, *collector, velocity);
    velocityComponent->setVelocity(velocity);
}

bool LootPhysics::isAllowedToCollect(const Owner& owner) const
{
    const int32_t faction = owner.getFactionIndex();
    const bool notExcluded = excludedPlayer == -1 || excludedPlayer != faction;
    if (reservedPlayer == -1)
        return notExcluded;
    const Entity* craft = owner.getEntity();
    const bool piloted = craft && craft->isPilot(reservedPlayer);
    return piloted || (notExcluded && reservedPlayer == faction);
}

bool LootPhysics::isRefusedByInventory(const Owner&) const
{
    return false;
}

bool LootPhysics::isCollectable(const Entity& collector) const
{
    const auto* type = collector.findComponent<EntityType>();
    const auto* owner = collector.findComponent<Owner>();
    if ((type && type->is(torpedoType)) || !owner || !isAllowedToCollect(*owner) || isRefusedByInventory(*owner))
        return false;
    const Entity& loot = *getEntity();
    if (loot.findComponent<CargoLoot>())
    {
        if (reservedPlayer != -1 && reservedPlayer != owner->getFactionIndex())
            return false;
        if (!canTakeCargo(*owner, getCollectingCargoBay(collector)))
            return false;
    }
    if (const auto* crewLoot = loot.findComponent<CrewLoot>())
    {
        const auto* crew = collector.findComponent<Crew>();
        return (reservedPlayer == -1 || reservedPlayer == owner->getFactionIndex()) && crew &&
               fitsCrew(*crew, *crewLoot);
    }
    return true;
}

bool LootPhysics::canTakeCargo(const Owner& owner, const CargoBay* bay) const
{
    if (!bay)
        return false;
    const auto* cargo = getEntity()->findComponent<CargoLoot>();
    if (!cargo)
        return true;
    return fitsCargoBay(*bay) && isCargoAccepted(owner, *bay, *cargo);
}

bool LootPhysics::fitsCargoBay(const CargoBay& bay) const
{
    const auto* cargo = getEntity()->findComponent<CargoLoot>();
    return cargo && cargo->good.size <= bay.getFreeSpace();
}

bool LootPhysics::isCargoAccepted(const Owner& owner, const CargoBay& bay, const CargoLoot& cargo) const
{
    const TradingGood& good = cargo.good;
    if (good.stolen || (cargo.owner > 0 && cargo.owner != owner.getFactionIndex()))
        return bay.getRule(CargoBay::PickUpStolen);
    if (good.illegal || good.suspicious)
        return bay.getRule(CargoBay::PickUpIllegal);
    if (good.dangerous)
        return bay.getRule(CargoBay::PickUpDangerous);
    if (isScrap(good.name))
        return bay.getRule(CargoBay::PickUpScrap);
    if (isOre(good.name))
        return bay.getRule(CargoBay::PickUpOre);
    return bay.getRule(CargoBay::PickUpDefaults);
}

bool LootPhysics::fitsCrew(const Crew& crew, const CrewLoot& loot)
{
    return int64_t(crew.getMaxSize()) - int64_t(crew.getSize()) >= int64_t(loot.crew.getSize());
}

CargoBay* LootPhysics::getCollectingCargoBay(const Entity& collector)
{
    // Fighters collect into their mothership's bay once fighters exist.
    return collector.findComponent<CargoBay>();
}

Entity* LootPhysics::findCollector(float timeStep)
{
    IScene* scene = getScene();
    if (!scene)
        return nullptr;
    if (!target.isNil())
    {
        Entity* current = scene->getEntity(target);
        if (current && isCollectable(*current))
            return current;
        clearTarget();
    }
    if (scene->isOnClient())
        return nullptr;
    if (searchTimer + timeStep < searchInterval)
    {
        searchTimer += timeStep;
        return nullptr;
    }
    searchTimer = 0.0f;
    target = ut::uuid();

    const glm::vec3 position = getEntity()->getTranslation();
    float radius = scene->maxLootAttractorRange();
    // Attractors reach farther in a scene without players than the maximum says.
    if (scene->isUnattended())
        radius = std::max(radius, unattendedSearchRange);
    for (Entity* candidate : scene->getEntitiesInSphere(Sphere(position, radius)))
    {
        const auto* attractor = candidate->findComponent<LootAttractor>();
        if (!attractor || !isCollectable(*candidate))
            continue;
        const auto* intersection = candidate->findComponent<Intersection>();
        if (!intersection || !intersection->intersectsSphere(Sphere(position, attractor->getRange())))
            continue;
        setTarget(*candidate);
        return candidate;
    }
    return nullptr;
}

void LootPhysics::pullTowards(float timeStep, Entity& collector, const glm::dvec3& velocity)
{
    Entity& loot = *getEntity();
    auto* position = loot.getComponent<Position>();
    const glm::vec3 p = loot.getTranslation();
    const glm::vec3 c = collector.getTranslation();
    pullSpeed = std::min(pullSpeed + pullAcceleration * timeStep, maxPullSpeed);
    const float step = pullSpeed * timeStep;
    const float distance = glm::length(c - p);
    glm::vec3 moved = p;
    if (distance > 0.0f)
    {
        moved = p + (c - p) * std::min(step / distance, 1.0f);
        position->moveTo(glm::dvec3(moved));
    }
    bool collected = glm::dot(moved - c, moved - c) < 1.0f;
    if (!collected)
        if (const auto* intersection = collector.findComponent<Intersection>())
        {
            const double length = glm::length(velocity);
            const glm::vec3 direction = length > 0.0 ? glm::vec3(velocity / length) : glm::vec3(0.0f);
            collected = intersection->intersectsRay(Ray(moved, direction));
        }
    if (!collected)
        return;
    deleteLoot();
    collectedReceivers.notify([&](CallbackReceiver& receiver) { receiver.onCollected(*this, collector); });
}

void LootPhysics::setTarget(const Entity& collector)
{
    target = collector.getIndex();
    markForSync(true);
}

void LootPhysics::clearTarget()
{
    target = ut::uuid();
    searchTimer = 0.0f;
    pullSpeed = 0.0f;
    markForSync(true);
}

void LootPhysics::serialize(IOutDataStream& out) const
{
    out << reservedPlayer << excludedPlayer << reservedTime << exclusionTime << timeAliveThreshold;
}

void LootPhysics::deserialize(IInDataStream& in)
{
    int32_t reserved = -1;
    int32_t excluded = -1;
    float reservedFor = 0.0f;
    float excludedFor = 0.0f;
    float threshold = 300.0f;
    in >> reserved >> excluded >> reservedFor >> excludedFor >> threshold;
    reservedPlayer = reserved;
    excludedPlayer = excluded;
    reservedTime = reservedFor;
    exclusionTime = excludedFor;
    timeAliveThreshold = threshold;
}

void LootPhysics::writeUpdate(IOutDataStream& out) const
{
    out << target << pullSpeed << timeAlive;
}

void LootPhysics::readUpdate(IInDataStream& in)
{
    ut::uuid readTarget;
    float speed = 0.0f;
    float age = 0.0f;
    in >> readTarget >> speed >> age;
    target = readTarget;
    pullSpeed = speed;
    timeAlive = age;
}

void LootPhysics::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>("reserved_player", reservedPlayer);
    row.set<int>("excluded_player", excludedPlayer);
    row.set<float>("reserved_time", reservedTime);
    row.set<float>("exclusion_time", exclusionTime);
    row.set<float>("time_alive", timeAlive);
    row.set<float>("time_alive_threshold", timeAliveThreshold);
}

void LootPhysics::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    reservedPlayer = row.get<int>("reserved_player", -1);
    excludedPlayer = row.get<int>("excluded_player", -1);
    reservedTime = row.get<float>("reserved_time", 0.0f);
    exclusionTime = row.get<float>("exclusion_time", 0.0f);
    timeAlive = row.get<float>("time_alive", 0.0f);
    timeAliveThreshold = row.get<float>("time_alive_threshold", 300.0f);
}

} // namespace cp
