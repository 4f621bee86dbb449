#pragma once

#include "common/entity/entitydescriptor.h"

#include <span>

// The entity type value of a kind's entities (0 for a plain descriptor).
int entityTypeOfKind(DescriptorKind kind);
// The component type numbers of a kind's shared set, in the order in which its
// constructor adds them (empty for a plain descriptor).
std::span<const int> kindComponentTypes(DescriptorKind kind);

namespace detail
{
// Adds the kind's shared set (default instances of the registered shared
// classes) and sets the values the kind gives them. Throws std::logic_error
// when a class of the set is not registered.
void addKindComponents(EntityDescriptor& descriptor, DescriptorKind kind);
} // namespace detail

// A descriptor that starts with the fixed component set of one kind of entity,
// then runs the program hooks as a descriptor of that kind. Its index stays
// nil; whoever creates one fills in plan, position, owner and the like.
template <DescriptorKind Kind>
class KindDescriptor : public EntityDescriptor
{
public:
    KindDescriptor()
    {
        detail::addKindComponents(*this, Kind);
        addKindProgramComponents();
        addProgramComponents();
        completeProgramComponents();
    }

    void addKindProgramComponents() override;
};

// The kinds, by the names scripts create them with.
class ShipDescriptor : public KindDescriptor<DescriptorKind::ship>
{
};
class StationDescriptor : public KindDescriptor<DescriptorKind::station>
{
};
class DroneDescriptor : public KindDescriptor<DescriptorKind::drone>
{
};
class TurretDescriptor : public KindDescriptor<DescriptorKind::turret>
{
};
class FighterDescriptor : public KindDescriptor<DescriptorKind::fighter>
{
};
class TorpedoDescriptor : public KindDescriptor<DescriptorKind::torpedo>
{
};
class AsteroidDescriptor : public KindDescriptor<DescriptorKind::asteroid>
{
};
class WreckageDescriptor : public KindDescriptor<DescriptorKind::wreckage>
{
};
// Scripts create it as "WormholeDescriptor".
class WormHoleDescriptor : public KindDescriptor<DescriptorKind::wormHole>
{
};
class CargoLootDescriptor : public KindDescriptor<DescriptorKind::cargoLoot>
{
};
class CrewLootDescriptor : public KindDescriptor<DescriptorKind::crewLoot>
{
};
class MoneyLootDescriptor : public KindDescriptor<DescriptorKind::moneyLoot>
{
};
class ResourceLootDescriptor : public KindDescriptor<DescriptorKind::resourceLoot>
{
};
class TurretLootDescriptor : public KindDescriptor<DescriptorKind::turretLoot>
{
};
class SystemUpgradeLootDescriptor : public KindDescriptor<DescriptorKind::systemUpgradeLoot>
{
};

extern template class KindDescriptor<DescriptorKind::ship>;
extern template class KindDescriptor<DescriptorKind::station>;
extern template class KindDescriptor<DescriptorKind::drone>;
extern template class KindDescriptor<DescriptorKind::turret>;
extern template class KindDescriptor<DescriptorKind::fighter>;
extern template class KindDescriptor<DescriptorKind::torpedo>;
extern template class KindDescriptor<DescriptorKind::asteroid>;
extern template class KindDescriptor<DescriptorKind::wreckage>;
extern template class KindDescriptor<DescriptorKind::wormHole>;
extern template class KindDescriptor<DescriptorKind::cargoLoot>;
extern template class KindDescriptor<DescriptorKind::crewLoot>;
extern template class KindDescriptor<DescriptorKind::moneyLoot>;
extern template class KindDescriptor<DescriptorKind::resourceLoot>;
extern template class KindDescriptor<DescriptorKind::turretLoot>;
extern template class KindDescriptor<DescriptorKind::systemUpgradeLoot>;
