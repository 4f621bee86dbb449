#pragma once

#include "common/util/random.h"
#include "common/util/work/format.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Small templates of the plan generator: trace lines that cost nothing while
// tracing is off, and weighted random choice.
namespace ut
{

// When the condition holds, composes the line as ut::format does (a failing
// format is reported and printed as it is; "%%" prints as "%"), writes it and
// a newline to standard output and flushes. Otherwise nothing is formatted.
template <class... Args>
void printlnIf(bool condition, const char* format, const Args&... args)
{
    if (condition)
        detail::printLine(ut::format(std::string(format ? format : ""), args...));
}

template <class... Args>
void printlnIf(bool condition, const std::string& format, const Args&... args)
{
    if (condition)
        detail::printLine(ut::format(format, args...));
}

namespace detail
{
// The first entry whose running weight total exceeds the draw, else the last.
template <class T>
const std::pair<T, float>& pickWeightedAt(const std::vector<std::pair<T, float>>& entries, float draw)
{
    float total = 0;
    for (const auto& entry : entries)
    {
        total += entry.second;
        if (draw < total)
            return entry;
    }
    return entries.back();
}
} // namespace detail

// One entry, chosen with a probability proportional to its weight; an entry
// of weight 0 is chosen only as the last one when nothing else qualifies (all
// weights 0). Draws one float between 0 and the sum of the weights. An empty
// list throws std::invalid_argument and draws nothing.
template <class T>
const std::pair<T, float>& pickWeighted(Random& random, const std::vector<std::pair<T, float>>& entries)
{
    if (entries.empty())
        throw std::invalid_argument("pickWeighted: no entries to choose from");
    float sum = 0;
    for (const auto& entry : entries)
        sum += entry.second;
    return detail::pickWeightedAt(entries, random.getFloat(0.0f, sum));
}

} // namespace ut
