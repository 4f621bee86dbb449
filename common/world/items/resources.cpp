#include "common/world/items/resources.h"

#include <cmath>

bool Resources::fromDoubles(const std::vector<double>& values)
{
    // 2^63 itself does not fit; -2^63 does.
    constexpr double limit = 9223372036854775808.0;
    std::array<int64_t, Material::count> rounded{};
    for (size_t i = 0; i < values.size() && i < rounded.size(); ++i)
    {
        const double x = values[i];
        const double whole = x > 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
        if (std::isnan(whole) || whole >= limit || whole < -limit)
            return false;
        rounded[i] = whole == 0.0 ? 0 : int64_t(whole);
    }
    for (size_t i = rounded.size(); i < values.size(); ++i)
        if (std::isnan(values[i]) || std::abs(values[i]) > limit)
            return false;
    amounts = rounded;
    return true;
}

int64_t Resources::sum() const
{
    int64_t total = 0;
    for (const int64_t amount : amounts)
        total += amount;
    return total;
}

bool Resources::isEmpty() const
{
    for (const int64_t amount : amounts)
        if (amount != 0)
            return false;
    return true;
}
