#pragma once

#include "common/entity/basecomponent.h"
#include "common/util/uuid.h"

#include <cstdint>
#include <vector>

namespace cp
{

// The orders of a craft's ten turret groups: a fire mode and a target per
// group, read by the turrets' AI and the ship AI. Plain data with a setter;
// no per-frame update, no lock.
class TurretController : public BaseComponent
{
public:
    static constexpr int Type = 220;
    static constexpr int Slot = 37;
    static_assert(Slot == TypeToSlot(Type));

    static constexpr int NumGroups = 10;

    // What a group's turrets do; the turret AI gives the modes their meaning.
    enum AutoFire : uint8_t
    {
        PlayerControlled = 0,
        Semiautomatic = 1,
        Autofire = 2,
        AttackTarget = 3,
        Defensive = 4,
        Locked = 5,
    };

    // One group's order. The stream form takes 17 bytes: the mode, then the
    // target's 16 bytes.
    struct Group
    {
        AutoFire fireMode = PlayerControlled;
        // Nil for no target.
        ut::uuid target;

        bool operator==(const Group& other) const = default;
    };

    explicit TurretController(Entity* entity);
    TurretController(const TurretController& other) = default;
    ~TurretController() override = default;

    // Group 0 to 9. Group -1 (a turret outside every group) gives a shared
    // default order that belongs to no craft; any other number throws
    // std::out_of_range.
    const Group& getGroup(int group) const;
    // For the per-frame paths: any number outside 0 to 9 is no group and
    // gives the shared default order; never throws.
    const Group& getGroupOrDefault(int group) const;
    const std::vector<Group>& getGroups() const { return groups; }

    // Sets a group's order and marks the controller for a full sync when it
    // changed. Group -1 is ignored; other numbers outside 0 to 9 throw
    // std::out_of_range.
    virtual void setGroupFireMode(int group, AutoFire mode, const ut::uuid& target);

    // The group count (int32), then each group's mode (uint8) and target.
    // Reading keeps ten groups: extra groups are dropped, missing ones get the
    // default order; a count the stream cannot hold throws std::out_of_range
    // and changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;

    // A player's orders, in the update form. Applies only changed groups that
    // the player commands through the craft's control unit, never to a locked
    // group (mode 5, set by the server), and only to the modes that players
    // give (0, 2, 3 and 4); when something was refused the
    // controller is marked for a full sync so the sender sees the real orders.
    // A malformed update (no player, not ten groups, a mode above 5) throws
    // std::runtime_error and changes nothing.
    void readClientUpdate(IInDataStream& in, int playerIndex) override;

    // The table "220_<entity index>_TurretOrders" in the database of the given
    // table, one row per group with "group", "auto_fire" and "target". Writing
    // fails when that table exists already; reading without it changes
    // nothing, skips rows without a group number from 0 to 9 and reads a
    // failing value as its default.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    TurretController* clone() const override;

private:
    std::vector<Group> groups;
};

} // namespace cp
