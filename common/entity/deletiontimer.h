#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/repeatingupdate.h"

#include <cstdint>

enum class DescriptorKind : uint8_t;

namespace cp
{

// Counts a time down in the server's sectors and, once it has run out, asks
// the scene every second to delete the entity. Switched off, the time left is
// positive infinity. The time is saved with the sector but never sent.
class DeletionTimer : public BaseComponent
{
public:
    static constexpr int Type = 16;
    static constexpr int Slot = 15;

    explicit DeletionTimer(Entity* entity);
    // Same time left; not scheduled until its entity enters a server sector.
    DeletionTimer(const DeletionTimer& other);

    // Seconds until the deletion request.
    double getTimeLeft() const { return timeLeft; }
    void disable();
    bool isDisabled() const;

    // A wreckage's timer starts switched off.
    void prepareForKind(DescriptorKind kind);

    // In a server sector: asks for an update in 1 s, unless a request of this
    // component may still be pending there.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Asks for the next update in 1 s, counts the elapsed seconds down and,
    // once the time is up, asks the scene to delete the entity.
    void update(float timeStep) override;
    // Column "time_left"; a missing or unreadable column reads as 0.0.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    double timeLeft = 0.0;
    RepeatingUpdate updates;
};
static_assert(DeletionTimer::Slot == TypeToSlot(DeletionTimer::Type));

} // namespace cp
