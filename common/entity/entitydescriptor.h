#pragma once

#include "common/data/serializable.h"
#include "common/entity/componentholder.h"
#include "common/util/uuid.h"

#include <cstdint>

// The class of a descriptor as the program hooks see it: plain for a
// descriptor received from a peer or assembled by hand, else its kind.
enum class DescriptorKind : uint8_t
{
    plain,
    ship,
    station,
    drone,
    turret,
    fighter,
    torpedo,
    asteroid,
    wreckage,
    wormHole,
    cargoLoot,
    crewLoot,
    moneyLoot,
    resourceLoot,
    turretLoot,
    systemUpgradeLoot,
};

// The recipe of an entity that is not in a scene yet: an index and at most one
// component per type, unattached, owned by the descriptor. Scripts and the
// game build one, servers send one to the clients in its stream form, and a
// scene turns one into an entity. Copying clones the components.
//
// Stream form: the index (16 bytes), the number of components (int32), then
// per component in slot order its type number (uint32) and its own stream
// form, without length. A type that this program does not make is read as no
// component and no data, so components only one program makes write nothing.
class EntityDescriptor : public Serializable, public ComponentHolder
{
public:
    EntityDescriptor() = default;
    EntityDescriptor(const EntityDescriptor& other) = default;
    EntityDescriptor(EntityDescriptor&& other) noexcept = default;
    EntityDescriptor& operator=(const EntityDescriptor& other) = default;
    EntityDescriptor& operator=(EntityDescriptor&& other) noexcept = default;
    ~EntityDescriptor() override = default;

    void serialize(IOutDataStream& out) const override;
    // Replaces index and components by the stream's. A malformed or truncated
    // form (negative count, a count beyond the data, a number outside the type
    // table, two components for one slot, a component that reads past the end)
    // throws and leaves the descriptor unchanged.
    void deserialize(IInDataStream& in) override;

    // The program hooks. They only add (a held component stays), and callers
    // run all three in this order: kind, program, complete.
    virtual void addKindProgramComponents();
    virtual void addProgramComponents();
    virtual void completeProgramComponents();

    ut::uuid index;
};
