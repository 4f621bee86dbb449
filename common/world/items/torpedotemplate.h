#pragma once

#include "common/data/serializable.h"
#include "common/util/math/color.h"
#include "common/world/items/rarity.h"

#include <cstdint>
#include <string>

class DataRow;
class TorpedoDescriptor;

// One torpedo as an item: its grade, size and type, how it flies, the damage
// and special effects of its warhead, its looks and the look of its
// explosion. Plain values; launchers keep copies in their shafts and storage,
// and a flying torpedo carries one in its torpedo component.
class TorpedoTemplate : public Serializable
{
public:
    TorpedoTemplate() = default;
    TorpedoTemplate(const TorpedoTemplate&) = default;
    TorpedoTemplate& operator=(const TorpedoTemplate&) = default;
    ~TorpedoTemplate() override = default;

    // The fixed fields (129 bytes), then the five texts, then the shockwave
    // and flash values. The flags go penetration, shield and hull,
    // deactivation, energy drain; explosion radius follows the storage drain.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // One row, every column name prefixed. Reading overwrites every field; a
    // missing column gives its own default (rarity Petty, white stripe and
    // head colours), an unreadable one that default with a warning.
    virtual void toTable(const DataRow& row, const std::string& prefix) const;
    virtual void fromTable(const DataRow& row, const std::string& prefix);

    // A torpedo entity's descriptor: durability, turning speed and maximum
    // velocity from the template, and the torpedo component holding a copy.
    TorpedoDescriptor makeDescriptor() const;

    // Every field equal (floats by value).
    bool operator==(const TorpedoTemplate& other) const;

    Rarity rarity;
    int32_t tech = 1;
    float size = 1.0f;
    int32_t type = -1;
    float durability = 1.0f;
    float turningSpeed = 0.0f;
    float maxVelocity = 0.0f;
    float reach = 0.0f;
    float hullDamage = 0.0f;
    float shieldDamage = 0.0f;
    int32_t damageType = -1;
    float acceleration = 0.0f;
    float damageVelocityFactor = 0.0f;
    float explosionRadius = 30.0f;
    bool shieldPenetration = false;
    bool shieldDeactivation = false;
    bool shieldAndHullDamage = false;
    bool energyDrain = false;
    // Watts drawn while the torpedo is held by a launcher.
    double storageEnergyDrain = 0.0;
    int32_t visualSeed = 0;
    int32_t stripes = 0;
    Color stripeColor;
    Color headColor;
    std::string prefix;
    std::string name;
    std::string icon;
    std::string bodyClass;
    std::string warheadClass;
    int32_t numShockwaves = 0;
    float shockwaveSize = 0.0f;
    float shockwaveDuration = 0.0f;
    Color shockwaveColor;
    float explosionSize = 0.0f;
    float flashSize = 0.0f;
    float flashDuration = 0.0f;
};
