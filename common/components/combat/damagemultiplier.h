#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/componenttype.h"

namespace cp
{

// Scales the damage of every shot that the turrets and fighters of an entity
// fire; scripts set it.
class DamageMultiplier : public BaseComponent
{
public:
    static constexpr int Type = 222;
    static constexpr int Slot = 40;
    static_assert(Slot == TypeToSlot(Type));

    explicit DamageMultiplier(Entity* entity);

    float getFactor() const { return factor; }
    // Refuses (keeps the factor) a value below 0, infinite or not a number;
    // otherwise stores it and asks for a full synchronisation.
    void setFactor(float value);

    // One float. A value that setFactor would refuse throws std::runtime_error.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Column "factor"; a missing, unreadable or refused value reads as 1.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    DamageMultiplier* clone() const override;

private:
    float factor = 1.0f;
};

} // namespace cp
