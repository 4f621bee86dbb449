#pragma once

#include "common/util/math/box.h"

#include <glm/vec3.hpp>

#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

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

// What the design order reads of an item of a design selection.
struct DesignItemView
{
    // The result of the selection's current filter; true while none was applied.
    bool matchesFilter = true;
    bool isFolder = false;
    // The item's texts; the first one is its name.
    std::span<const std::string> texts;
};

// Order of the items of a design selection: filter matches first, then folders,
// then named items before unnamed ones, then by lower-cased name in natural order
// (digit runs by value). Meant for a stable sort.
struct DesignOrder
{
    bool operator()(const DesignItemView& a, const DesignItemView& b) const;
};

// Nearest-first order of the parts that a plan assembly places: by the squared
// distance of each box's centre from the reference point; equal distances keep no
// particular order.
struct NearestFirstOrder
{
    glm::vec3 point;

    bool operator()(const Box& a, const Box& b) const;
};

// The chat command that the galaxy map's craft-switch window sends when the
// player picks craft number selectedIndex of craftNames in the sector (x, y):
// crafts after the boundary index belong to the player's alliance, the others to
// the player. Nothing when no craft is selected (an index outside the list) or
// when the name holds a double quote, which would end the quoted argument.
std::optional<std::string> craftSwitchCommand(int sectorX, int sectorY, int boundary, int ownFactionIndex,
                                              int allianceIndex, const std::vector<std::string>& craftNames,
                                              int selectedIndex);

} // namespace ut
