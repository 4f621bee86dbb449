#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/componenttype.h"
#include "common/entity/receiverregistry.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"
#include "common/world/items/rarity.h"
#include "common/world/items/weapon.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class Ray;
class Shot;

// How a weapons component limits its firing: what its heat field holds.
enum class CoolingType : int32_t
{
    // Heat from each shot; cools over time; overheats above the maximum.
    Standard = 0,
    // Energy load from each shot, drawn from the carrier every firing.
    EnergyPerShot = 1,
    // Energy load that grows while firing, asked of the energy system.
    EnergyContinuous = 2,
    // A charge that each shot uses and the energy system refills.
    BatteryCharge = 3,
};

// What a set of weapons is good for.
enum class WeaponCategory : int32_t
{
    Armed = 0,
    Mining = 1,
    Salvaging = 2,
    Heal = 3,
    None = 4,
};

// "Armed", "Mining", "Salvaging", "Heal", "None"; "<Unknown>" for other values.
std::string toString(WeaponCategory category);
std::ostream& operator<<(std::ostream& out, WeaponCategory category);

namespace cp
{

// The guns of one turret or fighter: their records, the heat (or energy load,
// or battery charge) that they share, the fire request, the muzzle positions
// and shot colour, and a summary of the list for the HUD, AI and scripts. The
// carrier hands itself over as the holder during set-up; everything from the
// world goes through it. No lock: updated where the scene updates components.
class Weapons : public EnergyConsumer
{
public:
    static constexpr int Type = 502;
    static constexpr int Slot = 71;
    static_assert(Slot == TypeToSlot(Type));

    // The carrier of the weapons (a turret or a fighter); not owned.
    class IWeaponsHolder
    {
    public:
        virtual bool canShoot() = 0;
        virtual bool isLineOfFireFree(const Ray& ray) = 0;
        virtual ut::uuid getShooter() = 0;
        virtual ut::uuid getCollisionException() = 0;
        // -1 without a faction.
        virtual int32_t getFactionIndex() = 0;
        virtual const Matrix& getWeaponsTransform() = 0;
        virtual bool hasEnergy(double amount) = 0;
        virtual void consumeEnergy(double amount) = 0;
        virtual glm::dvec3 getVelocity() = 0;
        virtual ut::uuid getTarget() = 0;
        // Some seat of the carrier's craft holds a player.
        virtual bool hasPilot() = 0;
        virtual bool isManuallyControlled() = 0;
        virtual float getDamageMultiplier() = 0;

    protected:
        ~IWeaponsHolder() = default;
    };

    // Told of every shot and of the start and stop of firing; not owned.
    class FireCallbackReceiver
    {
    public:
        virtual void onShotFired(Weapons& weapons, Weapon& weapon, Shot& shot) = 0;
        virtual void onStartFiring(Weapons& weapons) = 0;
        virtual void onStopFiring(Weapons& weapons) = 0;

    protected:
        ~FireCallbackReceiver() = default;
    };

    // Figures derived from the list by updateSummary.
    struct Summary
    {
        WeaponCategory category = WeaponCategory::None;
        bool hasArmed = false;
        bool hasUnarmed = false;
        bool hasSeeker = false;
        Rarity rarity{-1};
        Material material;
        int32_t damageType = 0;
        float damage = 0.0f;
        float selfForce = 0.0f;
        float otherForce = 0.0f;
        float hullRepairRate = 0.0f;
        float shieldRepairRate = 0.0f;
        float hullDamageMultiplier = 0.0f;
        float shieldDamageMultiplier = 0.0f;
        float reach = 0.0f;
        float accuracy = 0.0f;
        float dps = 0.0f;
        float averageTech = 0.0f;
        int32_t maxTech = 0;
        float miningRefinedEfficiency = 0.0f;
        float salvagingRefinedEfficiency = 0.0f;
        float miningRawEfficiency = 0.0f;
        float salvagingRawEfficiency = 0.0f;
        float stoneDamageMultiplier = 0.0f;
        float shotSpeed = 0.0f;
        float fireRate = 0.0f;
        float totalFireRate = 0.0f;
        float shotsPerSecond = 0.0f;
        float shotsPerFiring = 0.0f;
        float shieldPenetration = 0.0f;
        bool deathExplosion = false;
        bool timedDestruction = false;
        float explosion = 0.0f;
        float shootingTime = 0.0f;
        float coolingTime = 0.0f;
        float netHeatRate = 0.0f;
        float energyHeatRate = 0.0f;
        float netEnergyHeatRate = 0.0f;
        int32_t shotsUntilOverheat = 0;
        bool continuous = false;
        int32_t appearanceCount = 0;
        std::string name;
        std::string prefix;
        std::string icon;
    };

    explicit Weapons(Entity* entity);
    // Everything but the receivers; the copied records belong to the copy.
    Weapons(const Weapons& other);
    Weapons& operator=(const Weapons&) = delete;
    ~Weapons() override;

    // Energy consumer part, flags, heat figures, descriptions, flavor text,
    // records and muzzle positions. Reading replaces the lists and
    // recomputes the summary; a count beyond the bytes left throws
    // std::runtime_error, a short stream std::out_of_range.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Energy consumer part, heat and the overheated flag.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Energy consumer columns in the entity's row, the rest in the tables
    // "502_<uuid>_Weapons", "..._Weapons_weapons" and "..._Weapons_muzzle_positions".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    Weapons* clone() const override;

    void onSceneChanged(IScene* previous, IScene* current) override;
    void update(float timeStep) override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // Watts: the load of continuous firing, or the recharge of a battery.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override { return 1; }

    void setHolder(IWeaponsHolder* holder) { this->holder = holder; }
    IWeaponsHolder* getHolder() const { return holder; }
    void registerFireCallbackReceiver(FireCallbackReceiver* receiver, int32_t priority = 0);

    // Appends a copy owned by this component and recomputes the summary.
    Weapon* addWeapon(const Weapon& weapon);
    // Also clears the muzzle positions; the summary stays until updateSummary.
    void clearWeapons();
    size_t getNumWeapons() const { return weapons.size(); }
    // Unchecked.
    Weapon* getWeapon(size_t index) { return &weapons[index]; }
    void updateSummary();
    const Summary& getSummary() const { return summary; }

    void setMaxHeat(float value);
    void setHeatPerShot(float value);
    void setCoolingRate(float value);
    void setCoolingType(CoolingType value);
    void setSimultaneousShooting(bool value);
    // Energy-driven cooling only: keep the net rate, change the gross one.
    void setEnergyHeatRate(float value);
    void setNetEnergyHeatRate(float value);

    // Sets the fire request; a change tells the receivers (not for an empty battery).
    void setFiring(bool firing);
    bool canFire();
    double getEnergyPerShot() const;
    // 1, or 0.25 to 1 by the charge of a battery.
    float getDamageFactor() const;
    float getRechargeRate() const;
    void notifyShotFired(Weapon& weapon, Shot& shot);
    void notifyStartFiring();
    void notifyStopFiring();

    // The muzzle positions, or the weapons when there are none; any index
    // wraps round, and without either the point is (0, 0, 0).
    size_t getNumFirePoints() const;
    glm::vec3 getFirePoint(size_t index) const;

    void setFlavorText(const std::string& text) { flavorText = text; }
    const std::string& getFlavorText() const { return flavorText; }
    void clearDescriptions() { descriptions.clear(); }
    void addDescription(const std::string& text, const std::string& value) { descriptions.emplace_back(text, value); }
    const std::vector<std::pair<std::string, std::string>>& getDescriptions() const { return descriptions; }

    bool isFiring() const { return firing; }
    float getFireTimer() const { return fireTimer; }
    int32_t getNextWeapon() const { return nextWeapon; }
    bool getSimultaneousShooting() const { return simultaneousShooting; }
    float getMaxHeat() const { return maxHeat; }
    float getHeatPerShot() const { return heatPerShot; }
    float getCoolingRate() const { return coolingRate; }
    CoolingType getCoolingType() const { return coolingType; }
    float getHeat() const { return heat; }
    void setHeat(float value) { heat = value; }
    bool isOverheated() const { return overheated; }
    const std::vector<glm::vec3>& getMuzzlePositions() const { return muzzlePositions; }
    void addMuzzlePosition(const glm::vec3& position) { muzzlePositions.push_back(position); }
    const Color& getShotColor() const { return shotColor; }
    void setShotColor(const Color& color) { shotColor = color; }

    // The holder's answers, for the records; neutral ones without a holder
    // (no free line of fire, so nothing fires).
    bool canShoot() const;
    bool isLineOfFireFree(const Ray& ray) const;
    ut::uuid getShooter() const;
    ut::uuid getCollisionException() const;
    int32_t getFactionIndex() const;
    const Matrix& getWeaponsTransform() const;
    glm::dvec3 getVelocity() const;
    ut::uuid getTarget() const;
    bool hasPilot() const;
    bool isManuallyControlled() const;
    float getDamageMultiplier() const;

private:
    void adoptWeapons();
    void heatStep(float timeStep);
    void fire(float timeStep);
    // Every 2 s of frame time a turret's weapons take the muzzle positions
    // and shot colour of the turret's design.
    void refreshMuzzles(float timeStep);
    bool holderHasEnergy(double amount) const;
    bool energyDriven() const;

    ReceiverRegistry<FireCallbackReceiver> fireReceivers;
    std::vector<std::pair<std::string, std::string>> descriptions;
    std::string flavorText;
    IWeaponsHolder* holder = nullptr;
    std::vector<Weapon> weapons;
    bool firing = false;
    float fireTimer = 0.0f;
    int32_t nextWeapon = 0;
    bool simultaneousShooting = false;
    float maxHeat = 0.0f;
    float heatPerShot = 0.0f;
    float coolingRate = 0.0f;
    CoolingType coolingType = CoolingType::Standard;
    float heat = 0.0f;
    bool overheated = false;
    std::vector<glm::vec3> muzzlePositions;
    Color shotColor{0u};
    float muzzleRefreshTimer = 0.0f;
    Summary summary;
};

} // namespace cp
