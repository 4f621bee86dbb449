#pragma once

#include "common/data/serializable.h"
#include "common/util/uuid.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// The numbers that the ship AI, the fighters and the hangar share: AI state
// kinds, squad orders, fighter kinds, the result codes of landing, squad
// orders and fighter production, and the orders record of one squad. Saves,
// messages and scripts carry these numbers.

// The kind of an AI state; -1 is no state. 1 and 7 are not assigned.
enum class AIStateType : int32_t
{
    None = -1,
    Idle = 0,
    Escort = 2,
    Aggressive = 3,
    LinearFly = 4,
    Passive = 5,
    Guard = 6,
    Jump = 8,
    Fly = 9,
    Attack = 10,
    Follow = 11,
    Harvest = 12,
    Boarding = 13,
    PassiveTurning = 14,
    RepairTarget = 15,
    Repair = 16,
};

// The state's display text ("Linear Fly", "RepairTarget", ...); nothing for a
// number outside the table.
std::ostream& operator<<(std::ostream& out, AIStateType type);
std::string toString(AIStateType type);

// What a squad's fighters are told to do.
enum class FighterOrders : int32_t
{
    Attack = 0,
    Defend = 1,
    Return = 2,
    FlyToTarget = 3,
    Harvest = 4,
    Board = 5,
    Repair = 6,
};

// The kind of a fighter; a squad of kind Any takes every kind.
enum class FighterType : int32_t
{
    Fighter = 0,
    CargoShuttle = 1,
    CrewShuttle = 2,
    Any = 3,
};

// The result of a landing check or of storing a landing fighter.
enum class FighterLandingError : uint32_t
{
    None = 0,
    NotAFighter = 1,
    NotEnoughSpace = 2,
    SquadMissing = 3,
    SquadFull = 4,
    NoLandingPosition = 5,
    NotEnoughPilotSpace = 6,
};

// The state that the server reports for a squad's orders.
enum class SquadOrderError : uint32_t
{
    None = 0,
    NoHangar = 1,
    SquadNotFound = 2,
    SquadEmpty = 3,
    NoStartPosition = 4,
    MaximumFightersStarted = 5,
    FighterNotFound = 6,
    NoPilots = 7,
    NoCrew = 8,
    NoFighterFound = 9,
    WrongFighterType = 10,
    InvalidTarget = 11,
    TargetHullTooStrong = 12,
    Other = 13,
};

// The outcome of a squad's last production planning.
enum class FighterProductionError : uint32_t
{
    None = 0,
    NoBlueprint = 1,
    ProductionDisabled = 2,
    NotEnoughSpace = 3,
    SquadFull = 4,
    AllProductionsBusy = 5,
    NotEnoughResources = 6,
    NoAssemblyBlocks = 7,
};

// The orders record of one squad, kept by the fighter controllers. Its byte
// form is 28 bytes: squad index, target id, orders, error.
struct SquadOrders : Serializable
{
    int32_t squadIndex = 0;
    ut::uuid targetId;
    FighterOrders orders = FighterOrders::Return;
    SquadOrderError error = SquadOrderError::None;

    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;

    bool operator==(const SquadOrders& other) const
    {
        return squadIndex == other.squadIndex && targetId == other.targetId && orders == other.orders &&
               error == other.error;
    }
};
