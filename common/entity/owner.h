#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/relation.h"

#include <cstdint>
#include <string>

class IFaction;
class IPlayer;

namespace cp
{

// Which faction owns the entity, by index (-1 and 0: no owner), with a cache
// of whether that faction is a player, an AI faction or an alliance. Answers
// questions about the owner through the game context of the entity's scene and
// tells its receivers of every change of the index.
class Owner : public BaseComponent
{
public:
    static constexpr int Type = 9;
    static constexpr int Slot = 8;

    // Sibling components that follow the owner.
    class ChangeCallbackReceiver
    {
    public:
        virtual ~ChangeCallbackReceiver() = default;
        virtual void onFactionIndexChanged(int32_t oldIndex, int32_t newIndex) = 0;
    };

    explicit Owner(Entity* entity);
    // Same index and flags; no receivers.
    Owner(const Owner& other);

    int32_t getFactionIndex() const { return factionIndex; }
    // A different index is stored, the flags refreshed, the scene told (under
    // its lock), the receivers told with the old and the new index, and a full
    // update marked. The current index again changes nothing.
    void setFactionIndex(int32_t newIndex);

    bool isPlayerOwned() const { return playerOwned; }
    bool isAIOwned() const { return aiOwned; }
    bool isAllianceOwned() const { return allianceOwned; }

    // The owning faction or player from the scene's game context; null without
    // scene or game context, or for an index the context does not know.
    IFaction* getFaction() const;
    IPlayer* getPlayer() const;
    // The owning faction's name; empty without one.
    std::string getOwnerName() const;
    // The game context's relation of this owner to the other faction. Needs a
    // scene with a game context: std::runtime_error otherwise.
    Relation getRelation(int32_t otherFactionIndex) const;
    Relation getRelation(const Owner& other) const;
    bool isAtWarWith(const Owner& other) const;

    bool operator==(const Owner& other) const { return factionIndex == other.factionIndex; }

    void registerCallback(ChangeCallbackReceiver* receiver, int32_t priority) { receivers.add(receiver, priority); }

    // The index as a raw 32-bit integer, also as the sync update. Reading
    // refreshes the flags and tells nobody.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Refreshes the flags.
    void onAddedToScene() override;
    // Column "faction"; a missing or unreadable column reads as -1. Reading
    // sets the index alone, not the flags.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    // The flags from the faction that the game context reports for the
    // index; all false without one.
    void refreshFlags();

    ReceiverRegistry<ChangeCallbackReceiver> receivers;
    int32_t factionIndex = 0;
    bool playerOwned = false;
    bool aiOwned = false;
    bool allianceOwned = false;
};
static_assert(Owner::Slot == TypeToSlot(Owner::Type));

} // namespace cp
