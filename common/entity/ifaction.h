#pragma once

#include "common/util/localization.h"
#include "common/world/rules/coordinates.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IPlayer;
namespace ut::Localization
{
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
};

// An alliance of players, which is a faction of its own.
class IAlliance : public virtual IFaction
{
public:
    // Whether the player of that faction index is a member.
    virtual bool contains(int playerIndex) const = 0;
};
