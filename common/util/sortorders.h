#pragma once

#include "common/util/math/box.h"

#include <glm/vec3.hpp>

#include <string>
#include <type_traits>

namespace ut
{

// Order of the rows of a value list box by the text of one column. A row is a
// sequence of entries with range-checked access (at); an entry is its text or
// carries it as `text`. Rows with equal texts never compare as less, so a stable
// sort keeps them in their previous order.
struct RowOrder
{
    int column = 0;
    bool ascending = true;

    // Throws std::out_of_range when a row has no entry for the column.
    template <typename Row>
    bool operator()(const Row& a, const Row& b) const
    {
        const std::string& textB = entryText(b.at(column));
        const std::string& textA = entryText(a.at(column));
        return ascending ? textA < textB : textB < textA;
    }

private:
    template <typename Entry>
    static const std::string& entryText(const Entry& entry)
    {
        if constexpr (std::is_convertible_v<const Entry&, const std::string&>)
            return entry;
        else
            return entry.text;
    }
};

// Nearest-first order of the parts that a plan assembly places: by the squared
// distance of each box's centre from the reference point; equal distances keep no
// particular order.
struct NearestFirstOrder
{
    glm::vec3 point;

    bool operator()(const Box& a, const Box& b) const;
};

} // namespace ut
