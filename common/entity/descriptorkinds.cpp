#include "common/entity/descriptorkinds.h"

#include "common/entity/componentregistry.h"
#include "common/entity/programhooks.h"
#include "common/util/work/format.h"

#include <array>
#include <memory>
#include <stdexcept>

namespace
{

// The shared sets, in the order in which the constructors add them.
constexpr int shipTypes[] = {1,   4,   2,   3,   14,  13,  6,   21000, 5,   7,   8,   300, 301, 200, 9,   304,
                             221, 309, 302, 303, 310, 202, 229, 230,   201, 203, 204, 205, 206, 220, 222, 12,
                             207, 306, 208, 305, 11,  212, 213, 307,   216, 217, 308, 508, 225, 227, 228};
constexpr int stationTypes[] = {1,   4,   2,   3,   14,  13,  6,   21000, 5,   7,   8,   300, 301, 200,
                                9,   302, 202, 229, 230, 201, 203, 204,   205, 206, 220, 222, 12,  207,
                                209, 11,  306, 208, 212, 213, 307, 216,   217, 308, 508, 225, 227, 228};
constexpr int droneTypes[] = {1,   4,   2,   3,   13,  6,   21000, 5,   7,   8,   300, 9,   14,  304, 221, 309, 303,
                              310, 201, 203, 204, 305, 206, 220,   222, 12,  306, 207, 11,  212, 307, 216, 225};
constexpr int turretTypes[] = {1, 2, 503, 500, 219, 501, 502, 504, 9, 202, 11};
constexpr int fighterTypes[] = {1,   510, 210, 222, 2,   3,   6,   13,  502, 504, 21000, 5,  7,
                                9,   203, 207, 11,  202, 211, 214, 301, 4,   223, 17,    225};
constexpr int torpedoTypes[] = {1, 210, 222, 4, 2, 6, 13, 21000, 5, 7, 9, 203, 207, 11, 505, 506, 507, 17};
constexpr int asteroidTypes[] = {1, 2, 3, 14, 13, 6, 4, 21000, 5, 7, 8, 400, 11};
constexpr int wreckageTypes[] = {1, 2, 3, 14, 13, 6, 4, 21000, 5, 200, 7, 8, 400, 11, 201, 205, 16};
constexpr int wormHoleTypes[] = {1, 2, 600, 11};
constexpr int cargoLootTypes[] = {1, 2, 7, 450, 451, 11};
constexpr int crewLootTypes[] = {1, 2, 7, 450, 457, 11};
constexpr int moneyLootTypes[] = {1, 2, 7, 450, 453, 11};
constexpr int resourceLootTypes[] = {1, 2, 7, 450, 454, 11};
constexpr int turretLootTypes[] = {1, 2, 7, 450, 455, 11};
constexpr int systemUpgradeLootTypes[] = {1, 2, 7, 450, 456, 11};

struct KindInfo
{
    DescriptorKind kind;
    int entityType;
    std::span<const int> types;
};

constexpr std::array<KindInfo, 16> kinds = {{
    {DescriptorKind::plain, 0, {}},
    {DescriptorKind::ship, 1, shipTypes},
    {DescriptorKind::station, 3, stationTypes},
    {DescriptorKind::drone, 2, droneTypes},
    {DescriptorKind::turret, 4, turretTypes},
    {DescriptorKind::fighter, 10, fighterTypes},
    {DescriptorKind::torpedo, 11, torpedoTypes},
    {DescriptorKind::asteroid, 5, asteroidTypes},
    {DescriptorKind::wreckage, 6, wreckageTypes},
    {DescriptorKind::wormHole, 9, wormHoleTypes},
    {DescriptorKind::cargoLoot, 8, cargoLootTypes},
    {DescriptorKind::crewLoot, 8, crewLootTypes},
    {DescriptorKind::moneyLoot, 8, moneyLootTypes},
    {DescriptorKind::resourceLoot, 8, resourceLootTypes},
    {DescriptorKind::turretLoot, 8, turretLootTypes},
    {DescriptorKind::systemUpgradeLoot, 8, systemUpgradeLootTypes},
}};

constexpr bool kindsInEnumOrder()
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        if (static_cast<std::size_t>(kinds[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(kindsInEnumOrder());
static_assert(std::size(shipTypes) == 47 && std::size(stationTypes) == 42 && std::size(droneTypes) == 33 &&
              std::size(fighterTypes) == 25 && std::size(torpedoTypes) == 18 && std::size(wreckageTypes) == 17 &&
              std::size(asteroidTypes) == 13 && std::size(turretTypes) == 11 && std::size(wormHoleTypes) == 4);

const KindInfo& kindInfo(DescriptorKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    if (index >= kinds.size())
        throw std::invalid_argument(ut::format("unknown descriptor kind %i", static_cast<int>(index)));
    return kinds[index];
}

} // namespace

int entityTypeOfKind(DescriptorKind kind)
{
    return kindInfo(kind).entityType;
}

std::span<const int> kindComponentTypes(DescriptorKind kind)
{
    return kindInfo(kind).types;
}

namespace detail
{

void addKindComponents(EntityDescriptor& descriptor, DescriptorKind kind)
{
    const ComponentRegistry& registry = ComponentRegistry::current();
    const std::span<const int> types = kindInfo(kind).types;

    // Shared classes, also where a program has its own subclass: a received
    // descriptor gets those through the factory instead.
    for (const int type : types)
    {
        const ComponentRegistry::Creator create = registry.find(type).create;
        if (!create)
            throw std::logic_error(ut::format("component type %i (%s) is not registered", type, TypeToName(type)));
        const std::unique_ptr<cp::BaseComponent> instance(create(type));
        descriptor.addComponent(*instance);
    }

    for (const int type : types)
    {
        const ComponentRegistry::KindPreparation prepare = registry.find(type).prepareForKind;
        cp::BaseComponent* held = descriptor.findComponent(type);
        if (prepare && held)
            prepare(*held, kind);
    }
}

} // namespace detail

template <DescriptorKind Kind>
void KindDescriptor<Kind>::addKindProgramComponents()
{
    ProgramHooks::current().addKindProgramComponents(*this, Kind);
}

template class KindDescriptor<DescriptorKind::ship>;
template class KindDescriptor<DescriptorKind::station>;
template class KindDescriptor<DescriptorKind::drone>;
template class KindDescriptor<DescriptorKind::turret>;
template class KindDescriptor<DescriptorKind::fighter>;
template class KindDescriptor<DescriptorKind::torpedo>;
template class KindDescriptor<DescriptorKind::asteroid>;
template class KindDescriptor<DescriptorKind::wreckage>;
template class KindDescriptor<DescriptorKind::wormHole>;
template class KindDescriptor<DescriptorKind::cargoLoot>;
template class KindDescriptor<DescriptorKind::crewLoot>;
template class KindDescriptor<DescriptorKind::moneyLoot>;
template class KindDescriptor<DescriptorKind::resourceLoot>;
template class KindDescriptor<DescriptorKind::turretLoot>;
template class KindDescriptor<DescriptorKind::systemUpgradeLoot>;
