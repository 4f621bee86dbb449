#include "common/components/combat/weapons.h"

#include "common/util/localization.h"
#include "common/util/math/ray.h"
#include "common/util/numbers.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

std::string toString(WeaponCategory category)
{
    switch (category)
    {
    case WeaponCategory::Armed:
        return "Armed";
    case WeaponCategory::Mining:
        return "Mining";
    case WeaponCategory::Salvaging:
        return "Salvaging";
    case WeaponCategory::Heal:
        return "Heal";
    case WeaponCategory::None:
        return "None";
    }
    return "<Unknown>";
}

std::ostream& operator<<(std::ostream& out, WeaponCategory category)
{
    return out << toString(category);
}

namespace cp
{

namespace
{

constexpr float infinity = std::numeric_limits<float>::infinity();

} // namespace

Weapons::Weapons(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Weapons::Weapons(const Weapons& other)
    : EnergyConsumer(other),
      descriptions(other.descriptions),
      flavorText(other.flavorText),
      holder(other.holder),
      weapons(other.weapons),
      firing(other.firing),
      fireTimer(other.fireTimer),
      nextWeapon(other.nextWeapon),
      simultaneousShooting(other.simultaneousShooting),
      maxHeat(other.maxHeat),
      heatPerShot(other.heatPerShot),
      coolingRate(other.coolingRate),
      coolingType(other.coolingType),
      heat(other.heat),
      overheated(other.overheated),
      muzzlePositions(other.muzzlePositions),
      shotColor(other.shotColor),
      muzzleRefreshTimer(other.muzzleRefreshTimer),
      summary(other.summary)
{
    adoptWeapons();
}

Weapons::~Weapons() = default;

Weapons* Weapons::clone() const
{
    return new Weapons(*this);
}

void Weapons::adoptWeapons()
{
    for (Weapon& weapon : weapons)
        weapon.owner = this;
}

void Weapons::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

std::string Weapons::getDisplayName() const
{
    return "Weapons"_t;
}

std::string Weapons::getIconPath() const
{
    return "data/textures/icons/turret.png";
}

void Weapons::registerFireCallbackReceiver(FireCallbackReceiver* receiver, int32_t priority)
{
    fireReceivers.add(receiver, priority);
}

Weapon* Weapons::addWeapon(const Weapon& weapon)
{
    weapons.push_back(weapon);
    // Growing the list may have moved every record.
    adoptWeapons();
    updateSummary();
    return &weapons.back();
}

void Weapons::clearWeapons()
{
    weapons.clear();
    muzzlePositions.clear();
}

void Weapons::updateSummary()
{
    Summary s;
    float accuracySum = 0.0f, techSum = 0.0f, speedSum = 0.0f, weightSum = 0.0f, dps = 0.0f;
    float miningRefined = 0.0f, salvagingRefined = 0.0f, miningRaw = 0.0f, salvagingRaw = 0.0f;

    if (weapons.empty())
        s.rarity = Rarity(0);
    for (const Weapon& weapon : weapons)
    {
        const Shot& shot = *weapon.shot.shot;
        const float rate = 1.0f / weapon.fireDelay;
        const float weight = float(weapon.shots) * rate;
        if (weapon.isArmed())
            s.hasArmed = true;
        else
            s.hasUnarmed = true;
        s.hasSeeker = s.hasSeeker || weapon.seeker;
        s.deathExplosion = s.deathExplosion || shot.getProperty(Shot::DeathExplosion) != 0;
        s.timedDestruction = s.timedDestruction || shot.getProperty(Shot::TimedDestruction) != 0;
        s.rarity = std::max(s.rarity, weapon.rarity);
        s.material = std::max(s.material, weapon.material);
        s.reach = std::max(s.reach, weapon.reach);
        s.maxTech = std::max(s.maxTech, weapon.tech);
        s.explosion = std::max(s.explosion, shot.getPropertyValue(Shot::Explosion));
        s.selfForce += shot.getPropertyValue(Shot::SelfForce);
        s.otherForce += shot.getPropertyValue(Shot::OtherForce);
        s.hullRepairRate += shot.getPropertyValue(Shot::HullRepair) * rate;
        s.shieldRepairRate += shot.getPropertyValue(Shot::ShieldRepair) * rate;
        s.fireRate += rate;
        s.totalFireRate += rate;
        s.shotsPerSecond += weight;
        accuracySum += weapon.accuracy;
        techSum += float(weapon.tech);
        speedSum += weapon.shot.projectile ? weapon.shot.projectile->velocity : infinity;
        if (weapon.appearance != -1)
            ++s.appearanceCount;
        miningRefined += weight * shot.getPropertyValue(Shot::MiningRefinedEfficiency);
        salvagingRefined += weight * shot.getPropertyValue(Shot::MiningMetalRefinedEfficiency);
        miningRaw += weight * shot.getPropertyValue(Shot::MiningRawEfficiency);
        salvagingRaw += weight * shot.getPropertyValue(Shot::MiningMetalRawEfficiency);
        weightSum += weight;
        dps += float(weapon.shots) * shot.getPropertyValue(Shot::Damage) * rate;
    }

    switch (coolingType)
    {
    case CoolingType::Standard:
    case CoolingType::BatteryCharge:
        s.coolingTime = maxHeat / coolingRate;
        s.netHeatRate = heatPerShot * s.totalFireRate - coolingRate;
        if (s.netHeatRate <= 0.0f)
            s.shootingTime = infinity;
        else
        {
            s.shootingTime = maxHeat / s.netHeatRate;
            s.shotsUntilOverheat = ut::saturatingCast<int32_t>(std::ceil(s.shootingTime * s.totalFireRate));
        }
        break;
    case CoolingType::EnergyPerShot:
    case CoolingType::EnergyContinuous:
        s.shootingTime = infinity;
        s.energyHeatRate = s.totalFireRate * heatPerShot;
        s.netEnergyHeatRate = s.energyHeatRate - coolingRate;
        break;
    }

    s.dps = dps;
    if (coolingType == CoolingType::Standard && s.netHeatRate > 0.0f && s.shootingTime + s.coolingTime != 0.0f)
        s.dps = dps * s.shootingTime / (s.shootingTime + s.coolingTime);

    if (!weapons.empty())
    {
        const Weapon& first = weapons.front();
        const Shot& shot = *first.shot.shot;
        s.damageType = int32_t(shot.getProperty(Shot::DamageType));
        s.damage = shot.getPropertyValue(Shot::Damage);
        s.hullDamageMultiplier = shot.getPropertyValue(Shot::HullDamageMultiplicator);
        s.shieldDamageMultiplier = shot.getPropertyValue(Shot::ShieldDamageMultiplicator);
        s.stoneDamageMultiplier = shot.getPropertyValue(Shot::StoneDamageMultiplicator);
        s.shotsPerFiring = float(first.shots);
        s.shieldPenetration = first.shieldPenetration;
        s.continuous = first.continuous;
        s.name = first.name;
        s.prefix = first.prefix;
        s.icon = first.icon;
        if (simultaneousShooting)
            s.fireRate = 1.0f / first.fireDelay;
        const float count = float(weapons.size());
        s.accuracy = accuracySum / count;
        s.averageTech = techSum / count;
        s.shotSpeed = speedSum / count;
    }

    if (weightSum > 0.0f)
    {
        s.miningRefinedEfficiency = miningRefined / weightSum;
        s.salvagingRefinedEfficiency = salvagingRefined / weightSum;
        s.miningRawEfficiency = miningRaw / weightSum;
        s.salvagingRawEfficiency = salvagingRaw / weightSum;
    }

    if (weapons.empty())
        s.category = WeaponCategory::None;
    else if (s.miningRefinedEfficiency > 0.0f || s.miningRawEfficiency > 0.0f)
        s.category = WeaponCategory::Mining;
    else if (s.salvagingRefinedEfficiency > 0.0f || s.salvagingRawEfficiency > 0.0f)
        s.category = WeaponCategory::Salvaging;
    else if (s.hullRepairRate > 0.0f || s.shieldRepairRate > 0.0f)
        s.category = WeaponCategory::Heal;
    else
        s.category = WeaponCategory::Armed;

    summary = std::move(s);
}

void Weapons::setMaxHeat(float value)
{
    maxHeat = value;
    updateSummary();
}

void Weapons::setHeatPerShot(float value)
{
    heatPerShot = value;
    updateSummary();
}

void Weapons::setCoolingRate(float value)
{
    coolingRate = value;
    updateSummary();
}

void Weapons::setCoolingType(CoolingType value)
{
    coolingType = value;
    updateSummary();
}

void Weapons::setSimultaneousShooting(bool value)
{
    simultaneousShooting = value;
    updateSummary();
}

void Weapons::setEnergyHeatRate(float value)
{
    if (!energyDriven())
        return;
    updateSummary();
    const float totalFireRate = summary.totalFireRate;
    // Without a finite fire rate there is no per-shot share of the rate to set.
    if (!(totalFireRate > 0.0f) || !std::isfinite(totalFireRate))
        return;
    const float oldRate = heatPerShot * totalFireRate;
    heatPerShot = value / totalFireRate;
    coolingRate += value - oldRate;
    updateSummary();
}

void Weapons::setNetEnergyHeatRate(float value)
{
    if (!energyDriven())
        return;
    updateSummary();
    coolingRate = summary.totalFireRate * heatPerShot - value;
    updateSummary();
}

size_t Weapons::getNumFirePoints() const
{
    return muzzlePositions.empty() ? weapons.size() : muzzlePositions.size();
}

glm::vec3 Weapons::getFirePoint(size_t index) const
{
    if (!muzzlePositions.empty())
        return muzzlePositions[index % muzzlePositions.size()];
    if (weapons.empty())
        return glm::vec3(0.0f);
    return weapons[index % weapons.size()].localPosition;
}

bool Weapons::canShoot() const
{
    return holder && holder->canShoot();
}

bool Weapons::isLineOfFireFree(const Ray& ray) const
{
    return holder && holder->isLineOfFireFree(ray);
}

ut::uuid Weapons::getShooter() const
{
    return holder ? holder->getShooter() : ut::uuid();
}

ut::uuid Weapons::getCollisionException() const
{
    return holder ? holder->getCollisionException() : ut::uuid();
}

int32_t Weapons::getFactionIndex() const
{
    return holder ? holder->getFactionIndex() : -1;
}

const Matrix& Weapons::getWeaponsTransform() const
{
    static const Matrix identity;
    return holder ? holder->getWeaponsTransform() : identity;
}

glm::dvec3 Weapons::getVelocity() const
{
    return holder ? holder->getVelocity() : glm::dvec3(0.0);
}

ut::uuid Weapons::getTarget() const
{
    return holder ? holder->getTarget() : ut::uuid();
}

bool Weapons::hasPilot() const
{
    return holder && holder->hasPilot();
}

bool Weapons::isManuallyControlled() const
{
    return holder && holder->isManuallyControlled();
}

float Weapons::getDamageMultiplier() const
{
    return holder ? holder->getDamageMultiplier() : 1.0f;
}

bool Weapons::holderHasEnergy(double amount) const
{
    return holder && holder->hasEnergy(amount);
}

} // namespace cp
