#pragma once

#include <cstdint>

// Relations belong to the factions; they stand here, below them, so that the
// entity seam interfaces can name them.
// How one faction stands with another.
enum class RelationStatus : int32_t
{
    AtWar = -2,
    Ceasefire = -1,
    Neutral = 0,
    Allies = 1,
};

// The relation of a faction to the faction of factionIndex: a level and a
// status, and whether the relation is fixed.
struct Relation
{
    int32_t factionIndex = 0;
    int32_t level = 0;
    RelationStatus status = RelationStatus::Neutral;
    bool isStatic = false;
};
