#pragma once

#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DataRow;
class IInDataStream;
class IOutDataStream;
class Material;

// One projectile or beam in flight, and the template that a weapon fires. Of
// the 25 shot properties a shot stores only those that differ from their
// defaults, each as 32 raw bits (an int32 or the bits of a float, by the
// property's kind). Copies copy every field.
class Shot
{
public:
    static constexpr uint32_t NumProperties = 25;

    enum Property : uint32_t
    {
        Damage = 0,
        DamageType = 1,
        MaterialProperty = 2,
        BlockPenetration = 3,
        ShieldPenetration = 4,
        Explosion = 5,
        ShieldDamageMultiplicator = 6,
        HullDamageMultiplicator = 7,
        StoneDamageMultiplicator = 8,
        HullRepair = 9,
        ShieldRepair = 10,
        MiningEfficiency = 11,
        MiningMetalEfficiency = 12,
        OtherForce = 13,
        SelfForce = 14,
        ImpactSound = 15,
        ImpactParticles = 16,
        Recoil = 17,
        TimedDestruction = 18,
        ImpactExplosion = 19,
        DeathExplosion = 20,
        MiningRawEfficiency = 21,
        MiningMetalRawEfficiency = 22,
        MiningRefinedEfficiency = 23,
        MiningMetalRefinedEfficiency = 24,
    };

    virtual ~Shot() = default;

    virtual bool isProjectile() const = 0;
    virtual bool isBeam() const = 0;

    bool hasProperty(uint32_t kind) const;
    // The raw bits of the override, else of the default.
    uint32_t getProperty(uint32_t kind) const;
    // The override's bits, created as 0 when the kind has none.
    uint32_t& propertyRef(uint32_t kind);
    void removeProperty(uint32_t kind);
    void clearProperties();
    // The value read as the kind's type (int kinds converted to float).
    float getPropertyValue(uint32_t kind) const;
    void setFloatProperty(uint32_t kind, float value);
    void setIntProperty(uint32_t kind, int32_t value);
    Material getMaterial() const;
    void setMaterial(const Material& material);

    // Both throw std::runtime_error for a kind above 24.
    static uint32_t defaultValue(uint32_t kind);
    static const char* columnName(uint32_t kind);
    static bool isIntProperty(uint32_t kind);

    uint32_t getOverrideMask() const { return overrideMask; }
    const std::vector<std::pair<uint32_t, uint32_t>>& getOverrides() const { return overrides; }

    // The record with the kind's fields; a short stream throws std::out_of_range.
    virtual void serialize(IOutDataStream& out) const = 0;
    virtual void deserialize(IInDataStream& in) = 0;
    // The columns of one table row (see the writers and readers of each kind).
    virtual void toTable(const DataRow& row) const = 0;
    virtual void fromTable(const DataRow& row) = 0;

    bool terminated = false;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    ut::uuid collisionException;
    ut::uuid craft;
    // Set together with playerFired by the firing weapon.
    int32_t targetFaction = 0;
    bool playerFired = false;
    int32_t faction = 0;

protected:
    void serializeShot(IOutDataStream& out) const;
    // A count of overrides beyond the bytes left, or a kind above 24, throws
    // std::runtime_error before anything is stored.
    void deserializeShot(IInDataStream& in);
    void shotToTable(const DataRow& row) const;
    // A malformed "s_components" throws std::invalid_argument.
    void shotFromTable(const DataRow& row);

private:
    uint32_t overrideMask = 0;
    std::vector<std::pair<uint32_t, uint32_t>> overrides;
};
