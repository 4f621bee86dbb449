#include "common/components/systems/hyperspaceengine.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/programhooks.h"
#include "common/util/localization.h"
#include "common/world/rules/coordinates.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace cp
{

namespace
{

constexpr int32_t hyperspaceCoreBlock = 55;
constexpr int riftMaterial = 6;
constexpr int32_t reachStat = 4;
constexpr int32_t cooldownStat = 5;
constexpr int32_t rechargeEnergyStat = 6;
constexpr int wormHoleComponent = 600;
constexpr int blockingEntityTypes[] = {3, 5, 6}; // station, asteroid, wreckage

const char* const cooldownColumn = "cooldown";
const char* const blockedColumn = "blockCooldown";
const char* const distortedColumn = "distorted_time";

// The statistics of the entity's plan; null without plan or record.
std::shared_ptr<const BlockStatistics> planStatistics(const Entity* entity)
{
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    return plan ? plan->getStatistics() : nullptr;
}

float reachOf(const BlockStatistics& statistics)
{
    return float(std::cbrt(statistics.hyperspacePower) + 2.5);
}

float cooldownBaseOf(const BlockStatistics& statistics)
{
    return std::min(std::sqrt(float(statistics.mass / 30.0 + 2.0)) + 20.0f, 300.0f);
}

float bonused(const StatsBonuses* bonuses, int32_t stat, float value)
{
    return bonuses ? std::max(bonuses->getBonusedValue(stat, value), 0.0f) : value;
}

// A time read from a table: a value that is not finite reads as missing.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// A script's time: not a number counts as 0.
float timeOrZero(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

} // namespace

HyperspaceEngine::HyperspaceEngine(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

HyperspaceEngine::HyperspaceEngine(const HyperspaceEngine& other)
    : EnergyConsumer(other),
      PlanChangeCallbackReceiver(other),
      StatsBonuses::ChangeReceiver(other),
      rechargeEnergy(other.rechargeEnergy),
      planEnergy(other.planEnergy),
      cooldown(other.cooldown),
      cooldownBase(other.cooldownBase),
      reach(other.reach),
      clearSpace(other.clearSpace),
      blockedTime(other.blockedTime),
      distortedTime(other.distortedTime),
      canPassRifts(other.canPassRifts),
      syncTimer(other.syncTimer)
{
}

void HyperspaceEngine::registerCallbackReceiver(CallbackReceiver* receiver, int32_t order)
{
    receivers.add(receiver, order);
}

void HyperspaceEngine::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << cooldownBase << cooldown << blockedTime << distortedTime << clearSpace;
}

void HyperspaceEngine::deserialize(IInDataStream& in)
{
    int32_t newPriority = -1;
    bool newEnabled = true;
    float newCooldownBase = 0.0f;
    float newCooldown = 0.0f;
    float newBlockedTime = 0.0f;
    float newDistortedTime = 0.0f;
    bool newClearSpace = false;
    in >> newPriority >> newEnabled >> newCooldownBase >> newCooldown >> newBlockedTime >> newDistortedTime >>
        newClearSpace;

    // A time that is not a number would pass every "> 0" test: a drive that
    // reads as charged and never jammed.
    for (float value : {newCooldownBase, newCooldown, newBlockedTime, newDistortedTime})
    {
        if (!std::isfinite(value))
            throw std::runtime_error("hyperspace engine stream holds a time that is not finite");
    }

    DataStream consumer;
    consumer << newPriority << newEnabled;
    EnergyConsumer::deserialize(consumer);
    cooldownBase = newCooldownBase;
    cooldown = newCooldown;
    blockedTime = newBlockedTime;
    distortedTime = newDistortedTime;
    clearSpace = newClearSpace;
}

void HyperspaceEngine::writeUpdate(IOutDataStream& out) const
{
    HyperspaceEngine::serialize(out);
}

void HyperspaceEngine::readUpdate(IInDataStream& in)
{
    HyperspaceEngine::deserialize(in);
}

void HyperspaceEngine::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    row.set<float>(cooldownColumn, cooldown);
    row.set<float>(blockedColumn, blockedTime);
    row.set<float>(distortedColumn, distortedTime);
}

void HyperspaceEngine::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    cooldown = finiteOrZero(row.get<float>(cooldownColumn, 0.0f));
    blockedTime = finiteOrZero(row.get<float>(blockedColumn, 0.0f));
    distortedTime = finiteOrZero(row.get<float>(distortedColumn, 0.0f));
}

void HyperspaceEngine::connect()
{
    Entity* entity = getEntity();
    entity->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
    if (StatsBonuses* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void HyperspaceEngine::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void HyperspaceEngine::update(float timeStep)
{
    IScene* scene = getScene();
    Entity* entity = getEntity();
    if (!scene || scene->isEntityMarked(entity))
        return;

    const float dt = std::isfinite(timeStep) && timeStep > 0.0f ? timeStep : 0.0f;
    const float rate = getRechargeRate();
    blockedTime = std::max(blockedTime - dt, 0.0f);
    distortedTime = std::max(distortedTime - dt, 0.0f);
    cooldown = std::max(cooldown - rate * dt, 0.0f);

    if (!scene->getAttackers(entity->getIndex()).empty())
    {
        distortedTime = 5.0f;
        clearSpace = false;
        markForSync(false);
    }

    if ((distortedTime > 0.0f || blockedTime > 0.0f) && clearSpace)
    {
        clearSpace = false;
        markForSync(true);
    }

    if (cooldown > 0.0f)
    {
        syncTimer += dt;
        if (syncTimer > 1.0f)
        {
            syncTimer = 0.0f;
            markForSync(false);
        }
    }
    else if (clearSpace)
    {
        // The speed-up lasts only until the drive is charged.
        clearSpace = false;
        markForSync(true);
    }
}

HyperspaceEngine* HyperspaceEngine::clone() const
{
    return new HyperspaceEngine(*this);
}

bool HyperspaceEngine::updatesInWeakUpdate() const
{
    return true;
}

double HyperspaceEngine::getRequiredEnergy() const
{
    double required = planEnergy;
    if (cooldown > 0.0f && cooldownBase > 0.0f && !isBlocked())
    {
        // The clear-space speed-up costs nothing extra.
        const double recharge = rechargeEnergy / cooldownBase;
        required += distortedTime > 0.0f ? recharge * 0.25 : recharge;
    }
    return required;
}

std::string HyperspaceEngine::getDisplayName() const
{
    return "Hyperspace Engine"_t;
}

std::string HyperspaceEngine::getIconPath() const
{
    return "data/textures/icons/vortex.png";
}

int HyperspaceEngine::getDefaultPriority() const
{
    return 1;
}

void HyperspaceEngine::onPlanChanged(Plan&, bool)
{
}

void HyperspaceEngine::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
    updateStats();
}

void HyperspaceEngine::onStatsBonusesChanged(StatsBonuses&)
{
    updateStats();
}

void HyperspaceEngine::updateStats()
{
    const Entity* entity = getEntity();
    const std::shared_ptr<const BlockStatistics> found = planStatistics(entity);
    const BlockStatistics empty;
    const BlockStatistics& statistics = found ? *found : empty;

    reach = reachOf(statistics);
    cooldownBase = cooldownBaseOf(statistics);
    rechargeEnergy = 1000.0 * statistics.mass * 6000.0;
    planEnergy = statistics.getBlockEnergyDrain(hyperspaceCoreBlock);

    canPassRifts = false;
    if (const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr)
    {
        for (const BlockPlanItem* item : plan->getPlan().getBlocksByType(hyperspaceCoreBlock))
            canPassRifts = canPassRifts || item->block.getMaterial().value() == riftMaterial;
    }

    if (const StatsBonuses* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr)
    {
        reach = bonused(bonuses, reachStat, reach);
        cooldownBase = bonused(bonuses, cooldownStat, cooldownBase);
        rechargeEnergy = bonused(bonuses, rechargeEnergyStat, float(rechargeEnergy));
    }

    receivers.notify([this](CallbackReceiver& receiver) { receiver.onHyperspacePropertiesChanged(*this); });
}

float HyperspaceEngine::getRechargeRate() const
{
    if (isBlocked())
        return 0.0f;
    const float factor = getEnergyFactor();
    if (distortedTime > 0.0f)
        return factor * 0.25f;
    if (clearSpace)
        return factor * 3.0f;
    return factor;
}

float HyperspaceEngine::getTimeUntilCharged() const
{
    const float seconds = cooldown / getRechargeRate();
    // From 2^23 on a float holds no fraction to round away.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 8388608.0f)
        return seconds;
    return std::ceil(seconds);
}

HyperspaceEngine::JumpResult HyperspaceEngine::checkJump(const Coordinates& target) const
{
    if (isBlocked())
        return JumpResult::Blocked;
    if (cooldown > 0.0f)
        return JumpResult::TransitCooldown;

    const IScene* scene = getScene();
    if (!scene)
        throw std::runtime_error("a craft outside every sector cannot jump");
    const Coordinates sector = scene->getSectorCoordinates();
    if (distance(sector, target) > reach)
        return JumpResult::OutOfReach;

    // The galaxy's x is the world's x axis, its y the world's z axis.
    glm::vec3 direction(float(int64_t(target.x) - sector.x), 0.0f, float(int64_t(target.y) - sector.y));
    if (direction != glm::vec3(0.0f))
        direction = glm::normalize(direction);
    if (glm::dot(direction, getEntity()->getLook()) < 0.99f)
        return JumpResult::WrongDirection;
    return JumpResult::None;
}

HyperspaceEngine::JumpResult HyperspaceEngine::tryJump(const Coordinates& target)
{
    const JumpResult result = checkJump(target);
    if (result == JumpResult::None)
        performJump(target);
    return result;
}

void HyperspaceEngine::performJump(const Coordinates& target)
{
    float share = 1.0f;
    if (const IScene* scene = getScene())
    {
        share = distance(scene->getSectorCoordinates(), target) / reach;
        // 0 / 0 with a reach bonused down to 0: charge the full time.
        if (std::isnan(share))
            share = 1.0f;
        share = std::clamp(share, 0.5f, 1.0f);
    }
    cooldown = std::max(5.0f, share * cooldownBase);
    jump(target);
}

void HyperspaceEngine::jump(const Coordinates& target)
{
    ProgramHooks::current().hyperspaceJump(*this, target);
}

bool HyperspaceEngine::canJumpTo(const Coordinates& from, const Coordinates& to, std::string& message) const
{
    if (distance(from, to) > reach)
    {
        message = "This sector is out of reach with this ship."_t;
        return false;
    }

    // Without a galaxy there are no rifts.
    const IScene* scene = getScene();
    const IGameContext* context = scene ? scene->getGameContext() : nullptr;
    if (!context)
        return true;

    if (context->isPathPassable(from, to) || canPassRifts)
    {
        if (context->isPassable(to))
            return true;
        message = "You can't jump into a sector torn by rifts in the space-time continuum."_t;
        return false;
    }
    message = "There are rifts in the space-time continuum blocking access to this sector."_t;
    return false;
}

void HyperspaceEngine::block(float seconds)
{
    blockedTime = timeOrZero(seconds);
    clearSpace = false;
    markForSync(false);
}

void HyperspaceEngine::distort(float seconds)
{
    distortedTime = timeOrZero(seconds);
    clearSpace = false;
    markForSync(false);
}

void HyperspaceEngine::setCooldown(float seconds)
{
    if (std::isnan(seconds))
        return;
    const float value = std::max(std::min(seconds, cooldownBase), 0.0f);
    if (value == cooldown)
        return;
    cooldown = value;
    markForSync(false);
}

bool HyperspaceEngine::isInClearSpace() const
{
    const IScene* scene = getScene();
    const Entity* self = getEntity();
    if (!scene || !self)
        return false;
    const IFaction* own = self->getFaction();
    if (!own)
        return false;

    if (!scene->getEntitiesByComponent(wormHoleComponent).empty())
        return false;
    for (int entityType : blockingEntityTypes)
    {
        if (!scene->getEntitiesByType(entityType).empty())
            return false;
    }

    const int ownIndex = self->getFactionIndex();
    for (const Entity* other : scene->getEntitiesByComponent(Plan::Type))
    {
        if (other == self)
            continue;
        if (!other->findComponent<HyperspaceEngine>())
            return false;
        if (!isFriendly(ownIndex, own, other->getFactionIndex(), other->getFaction()))
            return false;
    }
    return true;
}

bool HyperspaceEngine::updateClearSpace()
{
    const bool clear = isInClearSpace();
    if (clear != clearSpace)
    {
        clearSpace = clear;
        markForSync(true);
    }
    return clear;
}

float HyperspaceEngine::computeReach(bool withBonuses) const
{
    const std::shared_ptr<const BlockStatistics> statistics = planStatistics(getEntity());
    if (!statistics)
        return 0.0f;
    const StatsBonuses* bonuses = withBonuses ? getEntity()->findComponent<StatsBonuses>() : nullptr;
    return bonused(bonuses, reachStat, reachOf(*statistics));
}

float HyperspaceEngine::computeCooldownBase(bool withBonuses) const
{
    const std::shared_ptr<const BlockStatistics> statistics = planStatistics(getEntity());
    if (!statistics)
        return 0.0f;
    const StatsBonuses* bonuses = withBonuses ? getEntity()->findComponent<StatsBonuses>() : nullptr;
    return bonused(bonuses, cooldownStat, cooldownBaseOf(*statistics));
}

void HyperspaceEngine::notifyJump(const Coordinates& target)
{
    receivers.notify([this, &target](CallbackReceiver& receiver) { receiver.onHyperspaceJump(*this, target); });
}

bool HyperspaceEngine::isFriendly(int indexA, const IFaction* a, int indexB, const IFaction* b)
{
    if (!a || !b)
        return false;
    if (indexA == indexB)
        return true;

    if (a->isPlayer() && b->isPlayer())
    {
        const auto* playerA = dynamic_cast<const IPlayer*>(a);
        const auto* playerB = dynamic_cast<const IPlayer*>(b);
        if (!playerA || !playerB)
            return false;
        // Players without alliance or group must not count as sharing one;
        // both -1 and 0 mean none.
        const int alliance = playerA->getAlliance();
        if (alliance != -1 && alliance != 0 && alliance == playerB->getAlliance())
            return true;
        const int group = playerA->getGroupId();
        return group != -1 && group != 0 && group == playerB->getGroupId();
    }

    const auto memberOf = [](const IFaction* alliance, int playerIndex)
    {
        const auto* members = dynamic_cast<const IAlliance*>(alliance);
        return members && members->contains(playerIndex);
    };
    if (a->isPlayer() && b->isAlliance())
        return memberOf(b, indexA);
    if (a->isAlliance() && b->isPlayer())
        return memberOf(a, indexB);
    return false;
}

} // namespace cp
