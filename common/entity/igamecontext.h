#pragma once

#include "common/entity/relation.h"

#include <vector>

class Coordinates;
class Entity;
class IFaction;
class IPlayer;

// The game a scene belongs to, as its entities ask it about factions: the
// client's session, the server's galaxy or a preview's stand-in. Not owned by
// the scene.
class IGameContext
{
public:
    virtual ~IGameContext() = default;

    // How faction a stands with faction b.
    virtual Relation getRelation(int a, int b) const = 0;
    // The faction of the index, or null; not owned.
    virtual IFaction* getFaction(int factionIndex) const = 0;
    // The player of the index, or null; not owned.
    virtual IPlayer* getPlayer(int factionIndex) const = 0;
    // Whether the server decides the movement of the players' crafts itself
    // (the game setting "safe player input"); then no client movement is taken.
    // The server's context answers its setting; any other refuses client movement.
    virtual bool isSafePlayerInput() const { return true; }
    // Whether a player of that index is connected. A context without player
    // connections answers false.
    virtual bool isPlayerOnline(int /*factionIndex*/) const { return false; }
    // Seconds passed since a time stamp of the game's clock (a player's logout
    // time). A context without a clock of its own answers 0.
    virtual double getSecondsSince(double /*timeStamp*/) const { return 0.0; }
    // Whether the sector lies outside the rifts of the galaxy. A context
    // without a galaxy map knows no rifts and answers true.
    virtual bool isPassable(const Coordinates& /*sector*/) const { return true; }
    // Whether both sectors and every sector on the straight line between them
    // are passable; true without a galaxy map.
    virtual bool isPathPassable(const Coordinates& /*from*/, const Coordinates& /*to*/) const { return true; }
    // The players whose current craft is the entity; none by default.
    virtual std::vector<IPlayer*> getPilots(const Entity& /*craft*/) const { return {}; }
};
