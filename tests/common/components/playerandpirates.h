#pragma once

#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"

#include <string>

namespace test
{

// A faction that is either a player's or an AI faction.
struct FakeFaction : IFaction
{
    explicit FakeFaction(bool ai) : ai(ai) {}
    bool isPlayer() const override { return !ai; }
    bool isAIFaction() const override { return ai; }
    bool isAlliance() const override { return false; }
    std::string getName() const override { return ai ? "Pirates" : "Pilot"; }
    bool ai;
};

// A game with a player (faction 1) and an AI faction (2).
struct PlayerAndPirates : IGameContext
{
    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override { return index == 1 ? &player : index == 2 ? &pirates : nullptr; }
    IPlayer* getPlayer(int) const override { return nullptr; }

    mutable FakeFaction player{false};
    mutable FakeFaction pirates{true};
};

} // namespace test
