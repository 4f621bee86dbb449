#pragma once

#include "common/entity/basecomponent.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <memory>

namespace cp
{

// The one entity to which this entity is docked or attached, and where it
// sits in that entity's local frame. Empty (no record) while the entity is
// free. Only the partner's id is stored, never a pointer; it is resolved in
// the entity's own scene by whoever uses it.
class DockingPartner : public BaseComponent
{
public:
    static constexpr int Type = 224;
    static constexpr int Slot = 42;
    static_assert(Slot == TypeToSlot(Type));

    struct Partner
    {
        ut::uuid id;
        glm::vec3 localPosition{0.0f, 0.0f, 0.0f};
    };

    explicit DockingPartner(Entity* entity);
    // Copies the record, so that a clone never changes the original's partner.
    DockingPartner(const DockingPartner& other);

    // A flag byte (1 with a record, else 0), then id and local position.
    void serialize(IOutDataStream& out) const override;
    // A zero flag drops the record; any other value reads id and position.
    // A stream that ends early throws and leaves the component unchanged.
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;

    // Columns "partner" and "local_position"; a nil partner is read as none.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    BaseComponent* clone() const override;

    // The record, or null while the entity is free.
    const Partner* getPartner() const { return partner.get(); }
    // Creates a record (nil id, zero position) when there is none, then
    // stores the id; the local position stays.
    void setPartnerId(const ut::uuid& id);
    void setPartner(const ut::uuid& id, const glm::vec3& localPosition);
    void clearPartner();

private:
    std::shared_ptr<Partner> partner;
};

} // namespace cp
