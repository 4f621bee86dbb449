#pragma once

#include "common/entity/basecomponent.h"
#include "common/util/math/color.h"
#include "common/world/rules/coordinates.h"

namespace cp
{

// Turns an entity into a passage to another sector: the target sector, the
// size of the passage and of its appearance, its colour and a few switches.
// The server's transfer and galaxy and the client act on these values; the
// component itself only decides whether its entity may be deleted now: on
// the server a two-way wormhole goes only once the galaxy has confirmed it,
// so that both ends disappear together.
class WormHole : public BaseComponent
{
public:
    static constexpr int Type = 600;
    static constexpr int Slot = 79;
    static_assert(Slot == TypeToSlot(Type));

    explicit WormHole(Entity* entity);

    // 20 bytes; `enabled` and `deletionConfirmed` are not part of it.
    void serialize(IOutDataStream& out) const override;
    // Clamps the coordinates; a stream that ends early throws and leaves the
    // component unchanged.
    void deserialize(IInDataStream& in) override;
    // Nine columns; a row without them gives a one-way, invisible, cyan wormhole.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    // True for a one-way wormhole and on a client; otherwise marks the
    // wormhole as set for deletion and answers whether the galaxy confirmed it.
    bool canBeDeleted() override;
    BaseComponent* clone() const override;

    const Coordinates& getTargetCoordinates() const { return targetCoordinates; }
    // Clamped into the galaxy.
    void setTargetCoordinates(int32_t x, int32_t y);

    float passageSize = 0.0f;
    bool oneWay = false;
    Color color;
    float visualSize = 0.0f;
    bool visible = true;
    bool simplifiedVisuals = false;
    // The server's transfer moves entities only while set; neither saved nor sent.
    bool enabled = true;
    // Somebody asked to delete the entity.
    bool setForDeletion = false;
    // Set by the server's galaxy once the entity may go; neither saved nor sent.
    bool deletionConfirmed = false;

private:
    Coordinates targetCoordinates;
};

} // namespace cp
