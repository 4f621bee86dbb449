#pragma once

#include "common/util/math/color.h"
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class IInDataStream;
class IOutDataStream;

// One of the thirteen professions of crew members, 0 to 12. Holds any number
// unchecked; isValid tells whether it names a profession, and the property
// getters throw std::runtime_error "unknown profession type: <n>" for others.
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
    // The thirteen professions in number order.
    static const std::vector<CrewProfession>& getAll();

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

    // The translated name for count members; withCount gives "3 Engineers".
    std::string getName(int count, bool withCount) const;
    // The plural label ("Engineers"), translated.
    std::string getPluralLabel() const;
    std::string getDescription() const;
    // Whole credits: the hiring price and the salary of one pay period.
    int getPrice() const;
    int getSalary() const;
    // Relative to the data folder.
    std::string getIcon() const;
    Color getColor() const;

    auto operator<=>(const CrewProfession&) const = default;

    int32_t type = None;
};

// The plural label.
std::ostream& operator<<(std::ostream& out, const CrewProfession& profession);
// The number as four bytes; read unchecked.
IOutDataStream& operator<<(IOutDataStream& out, const CrewProfession& profession);
IInDataStream& operator>>(IInDataStream& in, CrewProfession& profession);
