#include "common/util/work/containers.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace ut
{

namespace
{
bool isWhite(char c)
{
    return c == '\t' || c == '\n' || c == ' ';
}
} // namespace

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool previousWhite = false;
    for (char c : text)
    {
        const bool white = isWhite(c);
        if (!white && previousWhite)
            tokens.push_back(std::exchange(token, std::string()));
        token += c;
        if (c == '\n')
            tokens.push_back(std::exchange(token, std::string()));
        previousWhite = white;
    }
    tokens.push_back(std::move(token));
    return tokens;
}

void addToRanges(RangeList& ranges, int n)
{
    if (n == std::numeric_limits<int>::max())
        throw std::out_of_range("addToRanges: value too large for a half-open range");
    if (ranges.empty())
    {
        ranges.emplace_back(n, n + 1);
        return;
    }
    for (const auto& range : ranges)
    {
        if (range.first <= n && n < range.second)
            return;
    }

    bool widened = false;
    for (auto& range : ranges)
    {
        if (range.first == n + 1)
        {
            range.first = n;
            widened = true;
        }
        if (range.second == n)
        {
            range.second = n + 1;
            widened = true;
        }
    }
    if (!widened)
    {
        // The ranges are sorted and none holds n: it goes before the first one that starts above it.
        auto place = std::find_if(ranges.begin(), ranges.end(), [n](const auto& range) { return range.first > n; });
        ranges.insert(place, {n, n + 1});
        return;
    }

    // n filled a gap of one: both neighbours grew over it and now overlap by one.
    for (std::size_t i = 1; i < ranges.size();)
    {
        if (ranges[i - 1].second == ranges[i].first + 1)
        {
            ranges[i - 1].second = ranges[i].second;
            ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

} // namespace ut
