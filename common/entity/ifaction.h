#pragma once

#include "common/util/localization.h"
#include "common/world/rules/coordinates.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IPlayer;
class Entity;
class Material;
namespace ut
{
class uuid;
}
namespace ut::Localization
{
struct Format;
struct NamedFormat;
}

// The kind of a notification, carried by the chat message that delivers it.
enum NotificationType : int32_t
{
};

// A faction as the entity core sees it: an AI faction, a player or an
// alliance. The factions themselves implement it (virtually, so that a player
// or an alliance holds one part).
class IFaction
{
public:
    virtual ~IFaction() = default;

    virtual bool isPlayer() const = 0;
    virtual bool isAIFaction() const = 0;
    virtual bool isAlliance() const = 0;
    // The name as shown.
    virtual std::string getName() const = 0;

    // Sends the notification as a chat message without sender to each
    // connected member that the filter accepts (a player: itself; an
    // alliance: its online members). Others, and the default, send nothing.
    virtual void notifyIf(const ut::Localization::NamedFormat& /*format*/, std::function<bool(IPlayer&)> /*filter*/,
                          NotificationType /*type*/, const std::string& /*text*/,
                          std::vector<ut::PluralForm>&& /*arguments*/)
    {
    }

    // Crews, cargo, loot and boarding.
    // Sends the message to the faction's players (an alliance: its members);
    // the default, the client's factions and read-only snapshots send nothing.
    // Player-chosen names go in only as arguments or as the sender.
    virtual void notify(const ut::Localization::NamedFormat& /*sender*/, NotificationType /*type*/,
                        const std::string& /*text*/, std::vector<ut::PluralForm>&& /*arguments*/)
    {
    }
    // The same with one plain-text argument.
    void notify(const ut::Localization::NamedFormat& sender, NotificationType type, const std::string& text,
                const std::string& argument)
    {
        notify(sender, type, text, std::vector<ut::PluralForm>{ut::PluralForm(argument)});
    }
    // Whether the faction can pay that money and that amount of the material,
    // and the payment with the message shown to it. The defaults cannot pay.
    virtual bool canPay(const Material& /*material*/, int64_t /*amount*/) const { return false; }
    virtual void pay(const ut::Localization::Format& /*message*/, const Material& /*material*/, int64_t /*amount*/)
    {
    }
};

// A faction seen as the owner of ships and stations (players and alliances):
// its records of the crafts' pay days and its craft limits. Found by casting
// the owner's IFaction.
class IShipOwner
{
public:
    virtual ~IShipOwner() = default;
    // Seconds since the crew of the named craft was last paid.
    virtual float getShipPaymentTime(const std::string& craftName) const = 0;
    virtual void updateShipPayDay(const std::string& craftName, float seconds) = 0;
    // False when the faction owns as many ships (or stations) as the server
    // allows; with notify the faction is told so.
    virtual bool canOwnCraft(Entity& craft, bool notify) = 0;
};

// A player, which is a faction of its own.
class IPlayer : public virtual IFaction
{
public:
    // When the player last logged out, in the unit of the game context's
    // getSecondsSince.
    virtual std::size_t getLogoutTimeStamp() const = 0;
    // The sector the player is in; a stand-in without one answers (0, 0).
    virtual Coordinates getSectorCoordinates() const { return Coordinates(); }
    // The player's alliance index, -1 when none.
    virtual int getAlliance() const { return -1; }
    // The player's group, -1 (or 0) when none.
    virtual int getGroupId() const { return -1; }
    // The player's current craft; nil for none.
    virtual void setCraftId(const ut::uuid& /*craft*/) {}
};

// An alliance of players, which is a faction of its own.
class IAlliance : public virtual IFaction
{
public:
    // Whether the player of that faction index is a member.
    virtual bool contains(int playerIndex) const = 0;
};
