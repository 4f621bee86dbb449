#pragma once

#include <cstdint>

// What kind of damage a shot or torpedo deals. Hulls may have a weakness and
// shields a resistance against one type. Stored as int32 in every stream,
// table and message.
enum class DamageType : int32_t
{
    None = -1,
    Physical = 0,
    Energy = 1,
    AntiMatter = 2,
    Electric = 3,
    Plasma = 4,
    Fragments = 5,
};
