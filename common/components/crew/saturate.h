#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cp
{

// A computed float or double as an integer: truncated toward zero, saturated
// at the integer's ends, NaN as 0. Every conversion of the crew, cargo, loot
// and boarding code goes through here.
template <class Int, class Float>
Int toSaturated(Float value)
{
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    if (std::isnan(value))
        return 0;
    constexpr long double low = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double high = static_cast<long double>(std::numeric_limits<Int>::max());
    const long double wide = std::trunc(static_cast<long double>(value));
    if (wide <= low)
        return std::numeric_limits<Int>::min();
    if (wide >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(wide);
}

} // namespace cp
