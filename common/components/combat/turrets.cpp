#include "common/components/combat/turrets.h"

#include "common/components/combat/turret.h"
#include "common/components/combat/weapons.h"
#include "common/components/crew/crew.h"
#include "common/components/spatial/localpositioner.h"
#include "common/components/spatial/parententity.h"
#include "common/components/systems/controlunit.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/localization.h"
#include "common/util/math/cartesiandirection.h"
#include "common/world/items/turrettemplate.h"
#include "common/world/rules/turretrules.h"
#include "common/util/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cp
{

namespace
{

constexpr int arbitraryTurretsStat = 17;
constexpr int unarmedTurretsStat = 18;
constexpr int armedTurretsStat = 19;
constexpr int minersPerTurretStat = 26;
constexpr int gunnersPerTurretStat = 27;
constexpr int mechanicsPerTurretStat = 28;

// A bonused allowance as a slot count: truncated, never below 0.
int32_t slotCount(float value)
{
    return std::max(ut::saturatingCast<int32_t>(value), 0);
}

// Slot sums in 64 bits, kept to the int range: used slots come from saved
// and received turrets, allowances from bonuses.
int clampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const Weapons::Summary* summaryOf(const Turret& turret)
{
    const Weapons* weapons = turret.getWeapons();
    return weapons ? &weapons->getSummary() : nullptr;
}

bool isArmed(const Turret& turret)
{
    const Weapons::Summary* summary = summaryOf(turret);
    return summary && summary->hasArmed;
}

bool isUnarmed(const Turret& turret)
{
    const Weapons::Summary* summary = summaryOf(turret);
    return summary && summary->hasUnarmed;
}

// a - b by profession; a result of 0 or less removes the profession.
Turrets::CrewAmounts subtract(Turrets::CrewAmounts a, const Turrets::CrewAmounts& b)
{
    for (const auto& [profession, amount] : b)
        a[profession] -= amount;
    std::erase_if(a, [](const auto& entry) { return !(entry.second > 0.0f); });
    return a;
}

bool lessByIndex(const Turret* a, const Turret* b)
{
    return a->getEntity()->getIndex() < b->getEntity()->getIndex();
}

} // namespace

Turrets::Turrets(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Turrets::Turrets(const Turrets& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), Durability::DestroyedCallbackReceiver(other),
      Children::ChildRegistrationReceiver(other), StatsBonuses::ChangeReceiver(other),
      TurretBases::CallbackReceiver(other)
{
}

void Turrets::connect()
{
    Entity* entity = getEntity();
    Plan* plan = entity->getComponent<Plan>();
    Durability* durability = entity->getComponent<Durability>();
    Children* children = entity->getComponent<Children>();
    plan->addChangeReceiver(0, this);
    durability->addDestroyedReceiver(0, this);
    children->receivers.add(this, 0);
    if (StatsBonuses* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this);
    if (TurretBases* bases = entity->findComponent<TurretBases>())
        bases->registerCallback(this);
}

void Turrets::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
    if (IScene* scene = getScene())
    {
        UT_TIMED_LOCK(guard, scene->getMutex());
        scene->registerFrameEnd(this);
    }
}

void Turrets::update(float)
{
    updateOperability();
    markTurretsForNewAngles();
    updateSelection();
}

void Turrets::frameEndUpdate()
{
    markTurretsForNewAngles();
}

void Turrets::markTurretsForNewAngles()
{
    if (!basesChanged)
        return;
    basesChanged = false;
    for (Turret* turret : turrets)
        turret->setAnglesChanged();
}

void Turrets::updateSelection()
{
    const ControlUnit* unit = getEntity()->findComponent<ControlUnit>();
    if (!unit)
        return;
    for (Turret* turret : turrets)
    {
        const int group = turret->getGroup();
        // Group 0 is always on; a group outside 0 to 9 is no group.
        if (group == 0)
            turret->setSelected(true);
        else if (group > 0 && group < ControlUnit::NumGroups)
            turret->setSelected(unit->activeWeaponGroups[size_t(group)]);
        else
            turret->setSelected(false);
    }
}

Turrets::CrewAmounts Turrets::getCrewRequirement(const Turret& turret) const
{
    CrewAmounts requirement;
    if (const Crew* crew = turret.getEntity()->findComponent<Crew>())
    {
        for (int32_t profession = 0; profession < CrewProfession::Number; ++profession)
        {
            const float amount = crew->getWorkforce(profession, false, false);
            if (amount != 0.0f)
                requirement[profession] = amount;
        }
    }
    if (const StatsBonuses* bonuses = getEntity()->findComponent<StatsBonuses>())
    {
        const auto bonused = [&](int32_t profession, int stat)
        {
            float& amount = requirement[profession];
            amount = std::max(0.0f, bonuses->getBonusedValue(stat, amount));
        };
        bonused(CrewProfession::Miner, minersPerTurretStat);
        bonused(CrewProfession::Gunner, gunnersPerTurretStat);
        bonused(CrewProfession::Repair, mechanicsPerTurretStat);
    }
    return requirement;
}

Turrets::CrewAmounts Turrets::getRequiredCrew() const
{
    CrewAmounts required;
    for (const Turret* turret : turrets)
    {
        for (const auto& [profession, amount] : getCrewRequirement(*turret))
        {
            if (amount != 0.0f)
                required[profession] += amount;
        }
    }
    return required;
}

void Turrets::updateOperability()
{
    Entity* craft = getEntity();
    if (craft->isAIOwned())
    {
        for (Turret* turret : turrets)
            turret->setManned(true);
        return;
    }

    const Crew* crew = craft->findComponent<Crew>();
    CrewAmounts pool;
    if (crew)
    {
        const CrewAmounts nonTurret = subtract(crew->getRequiredCrew(), getRequiredCrew());
        CrewAmounts workforce;
        for (int32_t profession = 0; profession < CrewProfession::Number; ++profession)
            workforce[profession] = crew->getWorkforce(profession, true, true);
        pool = subtract(workforce, nonTurret);
    }

    int64_t remainingArmed = allowedArmed;
    int64_t remainingUnarmed = allowedUnarmed;
    int64_t remainingArbitrary = allowedArbitrary;
    for (Turret* turret : turrets)
    {
        const CrewAmounts requirement = crew ? getCrewRequirement(*turret) : CrewAmounts();
        bool crewOk = true;
        for (const auto& [profession, amount] : requirement)
        {
            const auto available = pool.find(profession);
            if ((available == pool.end() ? 0.0f : available->second) < amount)
                crewOk = false;
        }

        int64_t* remaining = isArmed(*turret) ? &remainingArmed : isUnarmed(*turret) ? &remainingUnarmed : nullptr;
        const int64_t used = turret->getUsedSlots();
        if (!remaining || used > *remaining + remainingArbitrary || !crewOk)
        {
            turret->setManned(false);
            continue;
        }
        turret->setManned(true);
        if (turret->getEntity()->findComponent<Crew>())
            pool = subtract(pool, requirement);
        const int64_t taken = std::min(used, *remaining);
        *remaining -= taken;
        remainingArbitrary -= used - taken;
    }
}

void Turrets::setEnergyFactor(float factor)
{
    EnergyConsumer::setEnergyFactor(factor);
    for (Turret* turret : turrets)
    {
        if (Weapons* weapons = turret->getWeapons())
            weapons->setEnergyFactor(factor);
    }
}

double Turrets::getRequiredEnergy() const
{
    double total = 0.0;
    for (const Turret* turret : turrets)
    {
        if (const Weapons* weapons = turret->getWeapons())
            total += weapons->getRequiredEnergy();
    }
    return total;
}

std::string Turrets::getDisplayName() const
{
    return "Turrets"_t;
}

void Turrets::onDestroyed(Durability&, DamageSource)
{
    const std::vector<Turret*> listed = turrets;
    for (Turret* turret : listed)
        destroyTurret(turret);
}

void Turrets::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const Entity* craft = getEntity();
    const IScene* scene = getScene();
    std::vector<Turret*> invalid;
    for (Turret* turret : turrets)
    {
        const Entity* entity = turret->getEntity();
        if (scene && scene->isSetForDeletion(entity))
            continue;
        const BlockPlanItem* block = plan.getBlock(turret->getPart());
        bool valid = block != nullptr;
        if (valid)
        {
            const LocalPositioner* positioner = entity->findComponent<LocalPositioner>();
            const Matrix transform = positioner ? positioner->localMatrix : Matrix();
            std::string message;
            valid = gut::checkTurretPlacement(*craft, transform, turret->getEffectiveSize(),
                                              CartesianDirection::fromVector(transform.getUp()), *block, message,
                                              true) == 0;
            const Weapons::Summary* summary = summaryOf(*turret);
            if (valid && summary && block->block.getMaterial() < summary->material)
                valid = false;
        }
        if (!valid)
            invalid.push_back(turret);
    }
    for (Turret* turret : invalid)
    {
        if (work.byBuilding)
            detachTurret(turret);
        else
            destroyTurret(turret);
    }
}

void Turrets::onStatsBonusesChanged(StatsBonuses&)
{
    refreshAllowances();
}

void Turrets::refreshAllowances()
{
    const StatsBonuses* bonuses = getEntity() ? getEntity()->findComponent<StatsBonuses>() : nullptr;
    if (!bonuses)
        return;
    allowedArbitrary = slotCount(bonuses->getBonusedValue(arbitraryTurretsStat, 1.0f));
    allowedUnarmed = slotCount(bonuses->getBonusedValue(unarmedTurretsStat, 1.0f));
    allowedArmed = slotCount(bonuses->getBonusedValue(armedTurretsStat, 1.0f));
}

Entity* Turrets::addTurret(const TurretTemplate& turret, const Matrix& localTransform, int32_t part)
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return nullptr;
    Entity* craft = getEntity();
    TurretDescriptor descriptor = turret.makeDescriptor();
    descriptor.getComponent<Owner>()->setFactionIndex(craft->getComponent<Owner>()->getFactionIndex());
    descriptor.getComponent<ParentEntity>()->setParentId(craft->getIndex());
    descriptor.getComponent<LocalPositioner>()->localMatrix = localTransform;
    descriptor.getComponent<Turret>()->setPart(part);
    UT_TIMED_LOCK(guard, *locked.mutex);
    return locked.scene->createEntity(descriptor);
}

void Turrets::deleteTurret(Turret* turret)
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    UT_TIMED_LOCK(guard, *locked.mutex);
    locked.scene->setForDeletion(turret->getEntity(), 0);
}

void Turrets::destroyTurret(Turret* turret)
{
    turret->notifyDestroyed();
    destroyedReceivers.notify([&](DestroyedCallbackReceiver& receiver) { receiver.onCraftTurretDestroyed(this, turret); });
    deleteTurret(turret);
}

void Turrets::detachTurret(Turret* turret)
{
    turret->notifyRemoved();
    removedReceivers.notify([&](RemovedCallbackReceiver& receiver) { receiver.onTurretDetached(this, turret); });
    deleteTurret(turret);
}

void Turrets::registerTurret(Entity& child)
{
    Turret* turret = child.findComponent<Turret>();
    if (!turret || std::find(turrets.begin(), turrets.end(), turret) != turrets.end())
        return;
    turrets.push_back(turret);
    std::stable_sort(turrets.begin(), turrets.end(), lessByIndex);
    addedReceivers.notify([&](AddedCallbackReceiver& receiver) { receiver.onTurretAdded(this, turret); });
}

void Turrets::unregisterTurret(Entity& child)
{
    Turret* turret = child.findComponent<Turret>();
    if (!turret)
        return;
    std::erase(turrets, turret);
    removedReceivers.notify([&](RemovedCallbackReceiver& receiver) { receiver.onTurretLeft(this, turret); });
}

int64_t Turrets::usedSlots(bool armed) const
{
    int64_t used = 0;
    for (const Turret* turret : turrets)
        used += (armed ? isArmed(*turret) : isUnarmed(*turret)) ? turret->getUsedSlots() : 0;
    return used;
}

int Turrets::getNumArmedTurrets() const
{
    return clampToInt(usedSlots(true));
}

int Turrets::getNumUnarmedTurrets() const
{
    return clampToInt(usedSlots(false));
}

int Turrets::countArmedTurrets() const
{
    return int(std::count_if(turrets.begin(), turrets.end(), [](const Turret* t) { return isArmed(*t); }));
}

int Turrets::countUnarmedTurrets() const
{
    return int(std::count_if(turrets.begin(), turrets.end(), [](const Turret* t) { return isUnarmed(*t); }));
}

Turrets::FreeSlots Turrets::freeSlots(int64_t usedArmed, int64_t usedUnarmed, int armed, int unarmed,
                                      int arbitrary) const
{
    const int64_t dedicatedArmed = int64_t(armed) - usedArmed;
    const int64_t dedicatedUnarmed = int64_t(unarmed) - usedUnarmed;
    const int64_t freeArbitrary =
        arbitrary + std::min<int64_t>(0, dedicatedArmed) + std::min<int64_t>(0, dedicatedUnarmed);
    return {clampToInt(std::max<int64_t>(0, dedicatedArmed) + std::max<int64_t>(0, freeArbitrary)),
            clampToInt(std::max<int64_t>(0, dedicatedUnarmed) + std::max<int64_t>(0, freeArbitrary)),
            clampToInt(std::max<int64_t>(0, freeArbitrary))};
}

int Turrets::getFreeArmedTurrets() const
{
    return freeSlots(usedSlots(true), usedSlots(false), allowedArmed, allowedUnarmed, allowedArbitrary).armed;
}

int Turrets::getFreeUnarmedTurrets() const
{
    return freeSlots(usedSlots(true), usedSlots(false), allowedArmed, allowedUnarmed, allowedArbitrary).unarmed;
}

int Turrets::getFreeArbitraryTurrets() const
{
    return getFreeArbitraryTurrets(true);
}

int Turrets::getFreeArbitraryTurrets(bool withBonuses) const
{
    const int armed = withBonuses ? allowedArmed : 1;
    const int unarmed = withBonuses ? allowedUnarmed : 1;
    const int arbitrary = withBonuses ? allowedArbitrary : 1;
    return freeSlots(usedSlots(true), usedSlots(false), armed, unarmed, arbitrary).arbitrary;
}

int Turrets::getFreeArmedTurrets(int usedArmed, int usedUnarmed) const
{
    return freeSlots(usedArmed, usedUnarmed, allowedArmed, allowedUnarmed, allowedArbitrary).armed;
}

int Turrets::getFreeUnarmedTurrets(int usedArmed, int usedUnarmed) const
{
    return freeSlots(usedArmed, usedUnarmed, allowedArmed, allowedUnarmed, allowedArbitrary).unarmed;
}

bool Turrets::fits(bool armed, bool unarmed, int requested, int64_t usedArmed, int64_t usedUnarmed) const
{
    const FreeSlots free = freeSlots(usedArmed, usedUnarmed, allowedArmed, allowedUnarmed, allowedArbitrary);
    if (armed)
        return free.armed >= requested;
    if (unarmed)
        return free.unarmed >= requested;
    return false;
}

bool Turrets::isTurretAllowed(const TurretTemplate& turret) const
{
    const Weapons::Summary& summary = turret.weapons->getSummary();
    return fits(summary.hasArmed, summary.hasUnarmed, turret.slots, usedSlots(true), usedSlots(false));
}

bool Turrets::canReplaceTurret(const TurretTemplate& old, const TurretTemplate& replacement) const
{
    int64_t usedArmed = usedSlots(true);
    int64_t usedUnarmed = usedSlots(false);
    const Weapons::Summary& oldSummary = old.weapons->getSummary();
    if (oldSummary.hasArmed)
        usedArmed -= old.slots;
    else if (oldSummary.hasUnarmed)
        usedUnarmed -= old.slots;
    const Weapons::Summary& summary = replacement.weapons->getSummary();
    return fits(summary.hasArmed, summary.hasUnarmed, replacement.slots, usedArmed, usedUnarmed);
}

float Turrets::getMaxReach() const
{
    float reach = 0.0f;
    for (const Turret* turret : turrets)
    {
        if (const Weapons::Summary* summary = summaryOf(*turret))
            reach = std::max(reach, summary->reach);
    }
    return reach;
}

} // namespace cp
