#pragma once

#include "common/world/items/material.h"

#include <array>
#include <cstdint>
#include <vector>

// The amount of each of the seven materials that something holds, owes or
// costs; money is kept beside it. A small value without a lock.
class Resources
{
public:
    Resources() = default;

    int64_t& operator[](const Material& material) { return amounts[size_t(material.value())]; }
    int64_t operator[](const Material& material) const { return amounts[size_t(material.value())]; }
    int64_t& operator[](int index) { return amounts[size_t(index)]; }
    int64_t operator[](int index) const { return amounts[size_t(index)]; }

    // Rounds the values, halves away from zero, into the seven amounts
    // (missing values count 0). When any value is not a number or its
    // rounding does not fit an int64, returns false and changes nothing.
    bool fromDoubles(const std::vector<double>& values);

    int64_t sum() const;
    bool isEmpty() const;
    bool operator==(const Resources& other) const = default;

private:
    std::array<int64_t, Material::count> amounts{};
};
