#include "common/world/items/torpedotemplate.h"

#include "common/components/combat/durability.h"
#include "common/components/combat/torpedo.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/descriptorkinds.h"

#include <tuple>

namespace
{

const Color White(255, 255, 255, 255);

auto fields(const TorpedoTemplate& t)
{
    return std::tie(t.rarity, t.tech, t.size, t.type, t.durability, t.turningSpeed, t.maxVelocity, t.reach,
                    t.hullDamage, t.shieldDamage, t.damageType, t.acceleration, t.damageVelocityFactor,
                    t.explosionRadius, t.shieldPenetration, t.shieldDeactivation, t.shieldAndHullDamage, t.energyDrain,
                    t.storageEnergyDrain, t.visualSeed, t.stripes, t.stripeColor, t.headColor, t.prefix, t.name, t.icon,
                    t.bodyClass, t.warheadClass, t.numShockwaves, t.shockwaveSize, t.shockwaveDuration,
                    t.shockwaveColor, t.explosionSize, t.flashSize, t.flashDuration);
}

} // namespace

bool TorpedoTemplate::operator==(const TorpedoTemplate& other) const
{
    return fields(*this) == fields(other);
}

void TorpedoTemplate::serialize(IOutDataStream& out) const
{
    out << rarity << tech << size << type << durability << turningSpeed << maxVelocity << reach << hullDamage
        << shieldDamage << damageType << acceleration << damageVelocityFactor;
    out << shieldPenetration << shieldAndHullDamage << shieldDeactivation << energyDrain;
    out << storageEnergyDrain << explosionRadius << visualSeed << stripes << stripeColor << headColor;
    out << prefix << name << icon << bodyClass << warheadClass;
    out << numShockwaves << shockwaveSize << shockwaveDuration << shockwaveColor << explosionSize << flashSize
        << flashDuration;
}

void TorpedoTemplate::deserialize(IInDataStream& in)
{
    in >> rarity >> tech >> size >> type >> durability >> turningSpeed >> maxVelocity >> reach >> hullDamage >>
        shieldDamage >> damageType >> acceleration >> damageVelocityFactor;
    in >> shieldPenetration >> shieldAndHullDamage >> shieldDeactivation >> energyDrain;
    in >> storageEnergyDrain >> explosionRadius >> visualSeed >> stripes >> stripeColor >> headColor;
    in >> prefix >> name >> icon >> bodyClass >> warheadClass;
    in >> numShockwaves >> shockwaveSize >> shockwaveDuration >> shockwaveColor >> explosionSize >> flashSize >>
        flashDuration;
}

void TorpedoTemplate::toTable(const DataRow& row, const std::string& p) const
{
    row.set<int>(p + "rarity", rarity.toInt());
    row.set<int>(p + "tech", tech);
    row.set<float>(p + "size", size);
    row.set<int>(p + "type", type);
    row.set<float>(p + "durability", durability);
    row.set<float>(p + "turning_speed", turningSpeed);
    row.set<float>(p + "maxVelocity", maxVelocity);
    row.set<float>(p + "reach", reach);
    row.set<float>(p + "hull_damage", hullDamage);
    row.set<float>(p + "shield_damage", shieldDamage);
    row.set<int>(p + "damage_type", damageType);
    row.set<float>(p + "acceleration", acceleration);
    row.set<float>(p + "damage_velocity_factor", damageVelocityFactor);
    row.set<bool>(p + "shield_penetration", shieldPenetration);
    row.set<bool>(p + "shield_and_hull_damage", shieldAndHullDamage);
    row.set<bool>(p + "shield_deactivation", shieldDeactivation);
    row.set<bool>(p + "energy_drain", energyDrain);
    row.set<double>(p + "storage_energy_drain", storageEnergyDrain);
    row.set<float>(p + "explosion_radius", explosionRadius);
    row.set<int>(p + "visual_seed", visualSeed);
    row.set<int>(p + "stripes", stripes);
    row.set<Color>(p + "stripe_color", stripeColor);
    row.set<Color>(p + "head_color", headColor);
    row.set<std::string>(p + "prefix", prefix);
    row.set<std::string>(p + "name", name);
    row.set<std::string>(p + "icon", icon);
    row.set<std::string>(p + "body_class", bodyClass);
    row.set<std::string>(p + "warhead_class", warheadClass);
    row.set<int>(p + "num_shockwaves", numShockwaves);
    row.set<float>(p + "shockwave_size", shockwaveSize);
    row.set<float>(p + "shockwave_duration", shockwaveDuration);
    row.set<Color>(p + "shockwave_color", shockwaveColor);
    row.set<float>(p + "explosion_size", explosionSize);
    row.set<float>(p + "flash_size", flashSize);
    row.set<float>(p + "flash_duration", flashDuration);
}

void TorpedoTemplate::fromTable(const DataRow& row, const std::string& p)
{
    rarity = Rarity(row.get<int>(p + "rarity", -1));
    tech = row.get<int>(p + "tech", 1);
    size = row.get<float>(p + "size", 1.0f);
    type = row.get<int>(p + "type", -1);
    durability = row.get<float>(p + "durability", 1.0f);
    turningSpeed = row.get<float>(p + "turning_speed", 0.0f);
    maxVelocity = row.get<float>(p + "maxVelocity", 0.0f);
    reach = row.get<float>(p + "reach", 0.0f);
    hullDamage = row.get<float>(p + "hull_damage", 0.0f);
    shieldDamage = row.get<float>(p + "shield_damage", 0.0f);
    damageType = row.get<int>(p + "damage_type", -1);
    acceleration = row.get<float>(p + "acceleration", 0.0f);
    damageVelocityFactor = row.get<float>(p + "damage_velocity_factor", 0.0f);
    shieldPenetration = row.get<bool>(p + "shield_penetration", false);
    shieldAndHullDamage = row.get<bool>(p + "shield_and_hull_damage", false);
    shieldDeactivation = row.get<bool>(p + "shield_deactivation", false);
    energyDrain = row.get<bool>(p + "energy_drain", false);
    storageEnergyDrain = row.get<double>(p + "storage_energy_drain", 0.0);
    explosionRadius = row.get<float>(p + "explosion_radius", 30.0f);
    visualSeed = row.get<int>(p + "visual_seed", 0);
    stripes = row.get<int>(p + "stripes", 0);
    stripeColor = row.get<Color>(p + "stripe_color", White);
    headColor = row.get<Color>(p + "head_color", White);
    prefix = row.get<std::string>(p + "prefix", "");
    name = row.get<std::string>(p + "name", "");
    icon = row.get<std::string>(p + "icon", "");
    bodyClass = row.get<std::string>(p + "body_class", "");
    warheadClass = row.get<std::string>(p + "warhead_class", "");
    numShockwaves = row.get<int>(p + "num_shockwaves", 0);
    shockwaveSize = row.get<float>(p + "shockwave_size", 0.0f);
    shockwaveDuration = row.get<float>(p + "shockwave_duration", 0.0f);
    shockwaveColor = row.get<Color>(p + "shockwave_color", Color());
    explosionSize = row.get<float>(p + "explosion_size", 0.0f);
    flashSize = row.get<float>(p + "flash_size", 0.0f);
    flashDuration = row.get<float>(p + "flash_duration", 0.0f);
}

TorpedoDescriptor TorpedoTemplate::makeDescriptor() const
{
    TorpedoDescriptor descriptor;
    // The maximum first: the durability setter limits to it.
    cp::Durability* hull = descriptor.getComponent<cp::Durability>();
    hull->setMaxDurability(double(durability));
    hull->setDurability(double(durability));
    cp::DirectFlightPhysics* flight = descriptor.getComponent<cp::DirectFlightPhysics>();
    flight->turningSpeed = turningSpeed;
    flight->maxVelocity = maxVelocity;
    descriptor.getComponent<cp::Torpedo>()->torpedoTemplate = *this;
    return descriptor;
}
