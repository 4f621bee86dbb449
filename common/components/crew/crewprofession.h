#pragma once

#include <compare>
#include <cstdint>

// One of the thirteen professions of crew members, 0 to 12. Holds any number
// unchecked; isValid tells whether it names a profession.
struct CrewProfession
{
    // The profession numbers, as scripts know them.
    enum Type : int32_t
    {
        None = 0, // the untrained crewman
        Engine = 1,
        Gunner = 2,
        Miner = 3,
        Repair = 4,
        Pilot = 5,
        Security = 6,
        Attacker = 7,
        Sergeant = 8,
        Lieutenant = 9,
        Commander = 10,
        General = 11,
        Captain = 12,
        Number = 13,
    };

    CrewProfession() = default;
    CrewProfession(int32_t type) : type(type) {}

    static bool isValid(int32_t type) { return uint32_t(type) < uint32_t(Number); }

    // Whether untrained crewmen may be moved into it (engineer, gunner, miner,
    // mechanic, sergeant, lieutenant); false for numbers outside 0..12.
    bool isAssignable() const
    {
        switch (type)
        {
        case Engine:
        case Gunner:
        case Miner:
        case Repair:
        case Sergeant:
        case Lieutenant:
            return true;
        default:
            return false;
        }
    }

    auto operator<=>(const CrewProfession&) const = default;

    int32_t type = None;
};
