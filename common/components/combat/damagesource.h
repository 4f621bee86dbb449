#pragma once

#include <cstdint>

// Where damage comes from; travels with every damage notification and becomes
// the reason of a destruction. Stored as int32 in every stream, table and
// message.
enum class DamageSource : int32_t
{
    Invalid = -1,
    Weaponry = 0,
    Collision = 1,
    Decay = 2,
    Arbitrary = 3,
    Torpedo = 4,
};
