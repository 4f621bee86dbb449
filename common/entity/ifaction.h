#pragma once

#include <cstddef>
#include <string>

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
};

// A player, which is a faction of its own.
class IPlayer : public virtual IFaction
{
public:
    // When the player last logged out, in the unit of the game context's
    // getSecondsSince.
    virtual std::size_t getLogoutTimeStamp() const = 0;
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
