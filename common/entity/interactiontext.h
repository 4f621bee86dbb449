#pragma once

#include "common/entity/basecomponent.h"

#include <string>

namespace cp
{

// A plain text that scripts attach to an entity for players to interact with.
class InteractionText : public BaseComponent
{
public:
    static constexpr int Type = 218;
    static constexpr int Slot = 35;

    explicit InteractionText(Entity* entity);
    InteractionText(const InteractionText& other);

    const std::string& getText() const { return text; }
    // Stores the text and marks a full update, also when it is unchanged.
    void setText(const std::string& newText);

    // The text; reading marks nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Column "text"; reading marks nothing.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    std::string text;
};
static_assert(InteractionText::Slot == TypeToSlot(InteractionText::Type));

} // namespace cp
