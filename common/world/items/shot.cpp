#include "common/world/items/shot.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/world/items/material.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <stdexcept>

namespace
{

struct PropertyInfo
{
    const char* column;
    bool isInt;
    float defaultValue;
};

constexpr PropertyInfo properties[Shot::NumProperties] = {
    {"scp_damage", false, 0.0f},
    {"scp_damage_type", true, -1.0f},
    {"scp_material", true, 0.0f},
    {"scp_block_penetration", true, 0.0f},
    {"scp_shield_penetration", true, 0.0f},
    {"scp_explosion", false, 0.0f},
    {"scp_shield_dmg_multiplicator", false, 1.0f},
    {"scp_hull_dmg_multiplicator", false, 1.0f},
    {"scp_stone_dmg_multiplicator", false, 1.0f},
    {"scp_hull_repair", false, 0.0f},
    {"scp_shield_repair", false, 0.0f},
    {"scp_mining_efficiency", false, 0.0f},
    {"scp_mining_metal_efficiency", false, 0.0f},
    {"scp_other_force", false, 0.0f},
    {"scp_self_force", false, 0.0f},
    {"scp_impact_sound", true, 0.0f},
    {"scp_impact_particles", true, 0.0f},
    {"scp_recoil", false, 0.0f},
    {"scp_timed_destruction", true, 0.0f},
    {"scp_impact_explosion", true, 0.0f},
    {"scp_death_explosion", true, 0.0f},
    {"scp_mining_raw_efficiency", false, 0.0f},
    {"scp_mining_metal_raw_efficiency", false, 0.0f},
    {"scp_mining_refined_efficiency", false, 0.0f},
    {"scp_mining_metal_refined_efficiency", false, 0.0f},
};

uint32_t floatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

bool Shot::hasProperty(uint32_t kind) const
{
    return kind < 32 && (overrideMask >> kind & 1u) != 0;
}

uint32_t Shot::getProperty(uint32_t kind) const
{
    if (hasProperty(kind))
        for (const auto& [k, value] : overrides)
            if (k == kind)
                return value;
    return defaultValue(kind);
}

uint32_t& Shot::propertyRef(uint32_t kind)
{
    if (hasProperty(kind))
        for (auto& [k, value] : overrides)
            if (k == kind)
                return value;
    if (kind >= 32)
        throw std::runtime_error("unknown type: " + std::to_string(kind));
    if (overrides.capacity() < 2)
        overrides.reserve(32);
    overrideMask |= 1u << kind;
    overrides.emplace_back(kind, 0u);
    return overrides.back().second;
}

void Shot::removeProperty(uint32_t kind)
{
    if (!hasProperty(kind))
        return;
    for (auto& pair : overrides)
        if (pair.first == kind)
        {
            pair = overrides.back();
            overrides.pop_back();
            break;
        }
    overrideMask &= ~(1u << kind);
}

void Shot::clearProperties()
{
    overrideMask = 0;
    overrides.clear();
}

float Shot::getPropertyValue(uint32_t kind) const
{
    const uint32_t bits = getProperty(kind);
    return isIntProperty(kind) ? float(int32_t(bits)) : bitsFloat(bits);
}

void Shot::setFloatProperty(uint32_t kind, float value)
{
    propertyRef(kind) = floatBits(value);
}

void Shot::setIntProperty(uint32_t kind, int32_t value)
{
    propertyRef(kind) = uint32_t(value);
}

Material Shot::getMaterial() const
{
    return Material(int32_t(getProperty(MaterialProperty)));
}

void Shot::setMaterial(const Material& material)
{
    setIntProperty(MaterialProperty, material.value());
}

uint32_t Shot::defaultValue(uint32_t kind)
{
    if (kind >= NumProperties)
        throw std::runtime_error("unknown type: " + std::to_string(kind));
    const PropertyInfo& info = properties[kind];
    return info.isInt ? uint32_t(int32_t(info.defaultValue)) : floatBits(info.defaultValue);
}

const char* Shot::columnName(uint32_t kind)
{
    if (kind >= NumProperties)
        throw std::runtime_error("unknown shot component type: " + std::to_string(kind));
    return properties[kind].column;
}

bool Shot::isIntProperty(uint32_t kind)
{
    return kind < NumProperties && properties[kind].isInt;
}

void Shot::serializeShot(IOutDataStream& out) const
{
    out << uint64_t(overrideMask) << int32_t(overrides.size());
    for (const auto& [kind, value] : overrides)
        out << kind << value;
    out << position << terminated << direction << craft << collisionException << faction;
}

void Shot::deserializeShot(IInDataStream& in)
{
    uint64_t mask = 0;
    int32_t count = 0;
    in >> mask >> count;
    if (count < 0 || uint64_t(count) * 8 > in.remaining())
        throw std::runtime_error("shot record claims " + std::to_string(count) + " properties, more than it holds");
    std::vector<std::pair<uint32_t, uint32_t>> read;
    read.reserve(std::max<size_t>(size_t(count), 32));
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t kind = 0, value = 0;
        in >> kind >> value;
        if (kind >= NumProperties)
            throw std::runtime_error("unknown shot component type: " + std::to_string(kind));
        read.emplace_back(kind, value);
    }
    overrideMask = uint32_t(mask);
    overrides = std::move(read);
    in >> position >> terminated >> direction >> craft >> collisionException >> faction;
}

void Shot::shotToTable(const DataRow& row) const
{
    row.set<std::string>("s_components", std::bitset<32>(overrideMask).to_string());
    for (const auto& [kind, value] : overrides)
    {
        if (isIntProperty(kind))
            row.set<int>(columnName(kind), int32_t(value));
        else
            row.set<float>(columnName(kind), bitsFloat(value));
    }
    row.set<glm::vec3>("s_position", position);
    row.set<glm::vec3>("s_direction", direction);
    row.set<ut::uuid>("s_craft", craft);
    row.set<ut::uuid>("s_collision_exception", collisionException);
    row.set<int>("s_faction", faction);
}

void Shot::shotFromTable(const DataRow& row)
{
    std::string text;
    row.get("s_components", text, "");
    const std::bitset<32> mask(text);

    clearProperties();
    for (uint32_t kind = 0; kind < NumProperties; ++kind)
    {
        if (!mask.test(kind))
            continue;
        uint32_t& value = propertyRef(kind);
        if (isIntProperty(kind))
            value = uint32_t(row.get<int>(columnName(kind), int32_t(defaultValue(kind))));
        else
            value = floatBits(row.get<float>(columnName(kind), bitsFloat(defaultValue(kind))));
    }
    position = row.get<glm::vec3>("s_position", glm::vec3(0.0f));
    direction = row.get<glm::vec3>("s_direction", glm::vec3(0.0f));
    craft = row.get<ut::uuid>("s_craft", ut::uuid());
    collisionException = row.get<ut::uuid>("s_collision_exception", ut::uuid());
    faction = row.get<int>("s_faction", 0);

    // Older data: explosions without an explosion kind, and the former
    // single mining efficiencies.
    if (hasProperty(Explosion) && !hasProperty(ImpactExplosion) && !hasProperty(DeathExplosion))
        setIntProperty(ImpactExplosion, 1);
    if (hasProperty(MiningEfficiency))
        setFloatProperty(MiningRefinedEfficiency,
                         (bitsFloat(getProperty(MiningEfficiency)) - 0.15f) * 0.1f + 0.12f);
    if (hasProperty(MiningMetalEfficiency))
        setFloatProperty(MiningMetalRefinedEfficiency,
                         (bitsFloat(getProperty(MiningMetalEfficiency)) - 0.12f) * 0.25f + 0.08f);
}
