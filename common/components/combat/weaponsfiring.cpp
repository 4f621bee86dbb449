#include "common/components/combat/weapons.h"

#include "common/components/combat/turret.h"
#include "common/entity/entity.h"
#include "common/util/random.h"
#include "common/world/items/turretdesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace cp
{

namespace
{

constexpr double energyScale = 1000000.0;
// Seconds of frame time between two refreshes of a turret's muzzles.
constexpr float muzzleRefreshPeriod = 2.0f;
// The recovery thresholds as fractions of the maximum, so that round
// maxima give round thresholds (0.3f * 100 is slightly above 30).
float standardRecovery(float maxHeat)
{
    return maxHeat * 15.0f / 100.0f;
}

float batteryRecovery(float maxHeat)
{
    return maxHeat * 3.0f / 10.0f;
}

} // namespace

void Weapons::update(float timeStep)
{
    for (Weapon& weapon : weapons)
        weapon.updateTransform();
    heatStep(timeStep);
    fire(timeStep);
    refreshMuzzles(timeStep);
}

void Weapons::refreshMuzzles(float timeStep)
{
    const Entity* entity = getEntity();
    const Turret* turret = entity ? entity->findComponent<Turret>() : nullptr;
    if (!turret)
        return;
    muzzleRefreshTimer += timeStep;
    if (muzzleRefreshTimer < muzzleRefreshPeriod)
        return;
    // A turret without a design loses even loaded muzzle positions.
    muzzleRefreshTimer = 0.0f;
    muzzlePositions.clear();
    shotColor = Color(0u);
    if (const TurretDesign* design = turret->getDesign())
    {
        muzzlePositions = design->muzzlePositions;
        shotColor = design->shotColor;
    }
}

void Weapons::heatStep(float dt)
{
    switch (coolingType)
    {
    case CoolingType::Standard:
        if (heat > maxHeat && !overheated)
        {
            overheated = true;
            markForSync();
        }
        else if (heat <= standardRecovery(maxHeat) && overheated)
        {
            overheated = false;
            markForSync();
        }
        heat = std::max(heat - coolingRate * dt, 0.0f);
        break;
    case CoolingType::EnergyPerShot:
    case CoolingType::EnergyContinuous:
        heat = std::max(heat - coolingRate * dt, 0.0f);
        break;
    case CoolingType::BatteryCharge:
        if (heat <= 0.0f && !overheated)
        {
            overheated = true;
            markForSync();
            if (firing)
                notifyStopFiring();
        }
        else if (overheated && heat >= batteryRecovery(maxHeat))
        {
            overheated = false;
            markForSync();
            if (firing)
                notifyStartFiring();
        }
        heat = std::min(heat + dt * getEnergyFactor() * std::min(maxHeat - heat, coolingRate), maxHeat);
        break;
    }
}

void Weapons::fire(float dt)
{
    if (!firing || overheated)
    {
        fireTimer = std::max(fireTimer - dt, 0.0f);
        return;
    }

    const float interval = 1.0f / summary.fireRate;
    const float damageFactor = getDamageFactor();
    int64_t count = 0;

    if (fireTimer <= 0.0f)
    {
        // A frame owes at most ceil(dt / interval) firings plus the carried
        // remainder's one; a tiny interval also stops once the timer no
        // longer grows, so the loop always ends.
        double maxFirings = std::ceil(double(dt) / double(interval)) + 1.0;
        if (!(maxFirings >= 1.0))
            maxFirings = 1.0;
        double firings = 0.0;
        do
        {
            if (energyDriven())
            {
                if (!holderHasEnergy((heatPerShot + heat) * energyScale))
                    break;
            }
            else if (coolingType == CoolingType::BatteryCharge && !(heat > 0.0f))
                break;

            const size_t n = weapons.size();
            const size_t m = muzzlePositions.size();
            if (simultaneousShooting)
            {
                count += int64_t(n);
                if (m == 0)
                    for (Weapon& weapon : weapons)
                        weapon.fire(shotColor, damageFactor);
                else if (m == n)
                    for (size_t i = 0; i < n; ++i)
                        weapons[i].fire(muzzlePositions[i], shotColor, damageFactor);
                else
                {
                    // Deal the muzzles without repetition; weapons beyond them draw freely.
                    Random& random = ut::random();
                    std::vector<size_t> left(m);
                    std::iota(left.begin(), left.end(), size_t(0));
                    size_t k = m;
                    for (Weapon& weapon : weapons)
                    {
                        size_t muzzle;
                        if (k >= 2)
                        {
                            const size_t j = size_t(random.getInt(int(k - 1)));
                            std::swap(left[j], left[k - 1]);
                            muzzle = left[--k];
                        }
                        else if (k == 1)
                            muzzle = left[--k];
                        else
                            muzzle = size_t(random.getInt(int(m - 1)));
                        weapon.fire(muzzlePositions[muzzle], shotColor, damageFactor);
                    }
                }
            }
            else
            {
                count += 1;
                if (n > 0)
                {
                    nextWeapon = int32_t(uint32_t(nextWeapon) + 1u);
                    if (nextWeapon < 0)
                        nextWeapon = 0;
                    Weapon& weapon = weapons[size_t(nextWeapon) % n];
                    if (m > 0)
                        weapon.fire(muzzlePositions[size_t(nextWeapon) % m], shotColor, damageFactor);
                    else
                        weapon.fire(shotColor, damageFactor);
                }
            }
            const float before = fireTimer;
            fireTimer += interval;
            // An infinite fire rate would owe endless firings: one a frame.
            if (!(interval > 0.0f) || !(fireTimer > before) || ++firings >= maxFirings)
                break;
        } while (fireTimer <= 0.0f);
    }

    switch (coolingType)
    {
    case CoolingType::EnergyContinuous:
        heat += heatPerShot * summary.totalFireRate * dt;
        break;
    case CoolingType::EnergyPerShot:
        if (count > 0)
        {
            heat += float(count) * heatPerShot;
            if (holder)
                holder->consumeEnergy((heat + heatPerShot) * energyScale);
        }
        break;
    case CoolingType::Standard:
        heat += float(count) * heatPerShot;
        break;
    case CoolingType::BatteryCharge:
        heat -= float(count) * heatPerShot;
        break;
    }

    fireTimer -= dt;

    if (firing && !overheated)
    {
        // A negative remainder carries over, so the average rate is exact.
        if (coolingType == CoolingType::Standard || coolingType == CoolingType::BatteryCharge)
            return;
        if (!holderHasEnergy(heatPerShot + heat == 0.0f ? 1.0 : 0.0))
            return;
    }
    fireTimer = std::max(fireTimer, 0.0f);
}

bool Weapons::energyDriven() const
{
    return coolingType == CoolingType::EnergyPerShot || coolingType == CoolingType::EnergyContinuous;
}

void Weapons::setFiring(bool value)
{
    const bool emptyBattery = coolingType == CoolingType::BatteryCharge && overheated;
    if (firing && !value && !emptyBattery)
        notifyStopFiring();
    else if (!firing && value && !emptyBattery)
        notifyStartFiring();
    firing = value;
}

bool Weapons::canFire()
{
    if (energyDriven())
        return holderHasEnergy(getEnergyPerShot());
    if (coolingType == CoolingType::BatteryCharge)
        return heat > 0.0f;
    return true;
}

double Weapons::getEnergyPerShot() const
{
    return (double(heatPerShot) + double(heat)) * energyScale;
}

float Weapons::getDamageFactor() const
{
    if (coolingType != CoolingType::BatteryCharge)
        return 1.0f;
    const float q = 0.25f * maxHeat;
    if (q == 0.0f)
        return 0.25f;
    if (q > 0.0f)
        return 0.25f + 0.75f * std::clamp(heat / q, 0.0f, 1.0f);
    return 1.0f - 0.75f * std::clamp((heat - q) / (0.0f - q), 0.0f, 1.0f);
}

float Weapons::getRechargeRate() const
{
    return std::min(maxHeat - heat, coolingRate);
}

double Weapons::getRequiredEnergy() const
{
    if (coolingType == CoolingType::EnergyContinuous && firing)
        return (double(heatPerShot) + double(heat)) * energyScale;
    if (coolingType == CoolingType::BatteryCharge)
        return double(getRechargeRate()) * energyScale;
    return 0.0;
}

void Weapons::notifyShotFired(Weapon& weapon, Shot& shot)
{
    fireReceivers.notify([&](FireCallbackReceiver& receiver) { receiver.onShotFired(*this, weapon, shot); });
}

void Weapons::notifyStartFiring()
{
    fireReceivers.notify([&](FireCallbackReceiver& receiver) { receiver.onStartFiring(*this); });
    if (hasPilot())
        markForSync();
}

void Weapons::notifyStopFiring()
{
    fireReceivers.notify([&](FireCallbackReceiver& receiver) { receiver.onStopFiring(*this); });
    if (hasPilot())
        markForSync();
}

} // namespace cp
