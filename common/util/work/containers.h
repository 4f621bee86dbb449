#pragma once

#include "common/util/split.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// Building one container from another.
namespace ut
{

namespace detail
{
template <class Source, class Project>
auto collect(const Source& source, Project project)
{
    std::vector<std::decay_t<decltype(project(*source.begin()))>> result;
    result.reserve(source.size());
    for (const auto& element : source)
        result.push_back(project(element));
    return result;
}
} // namespace detail

// The elements in the set's iteration order.
template <class T, class Compare, class Allocator>
std::vector<T> toVector(const std::set<T, Compare, Allocator>& set)
{
    return detail::collect(set, [](const T& element) -> const T& { return element; });
}

template <class T, class Hash, class Equal, class Allocator>
std::vector<T> toVector(const std::unordered_set<T, Hash, Equal, Allocator>& set)
{
    return detail::collect(set, [](const T& element) -> const T& { return element; });
}

// The keys in ascending order.
template <class K, class V, class Compare, class Allocator>
std::vector<K> toVector(const std::map<K, V, Compare, Allocator>& map)
{
    return detail::collect(map, [](const std::pair<const K, V>& entry) -> const K& { return entry.first; });
}

// The mapped values in key order.
template <class K, class V, class Compare, class Allocator>
std::vector<V> values(const std::map<K, V, Compare, Allocator>& map)
{
    return detail::collect(map, [](const std::pair<const K, V>& entry) -> const V& { return entry.second; });
}

// Pairs of the elements at equal indices. Throws std::invalid_argument when the
// lengths differ.
template <class A, class B>
std::vector<std::pair<A, B>> zip(const std::vector<A>& a, const std::vector<B>& b)
{
    if (a.size() != b.size())
        throw std::invalid_argument("collections must have the same size");
    std::vector<std::pair<A, B>> result;
    result.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        result.emplace_back(a[i], b[i]);
    return result;
}

// The pieces of the text cut at each delimiter character, each converted;
// neighbouring delimiters give an empty piece unless skipEmpty. The empty text
// gives no piece. What the converter throws passes through.
template <class T, class Convert>
std::vector<T> splitAndConvert(const std::string& text, const std::string& delimiters, bool skipEmpty,
                               Convert convert)
{
    std::vector<T> result;
    if (text.empty())
        return result;
    const std::vector<std::string> pieces = split(text, delimiters);
    result.reserve(pieces.size());
    for (const std::string& piece : pieces)
    {
        if (skipEmpty && piece.empty())
            continue;
        result.push_back(convert(piece));
    }
    return result;
}

// The same with each piece converted by T's constructor from a text.
template <class T>
std::vector<T> splitAndConvert(const std::string& text, const std::string& delimiters, bool skipEmpty)
{
    return splitAndConvert<T>(text, delimiters, skipEmpty, [](const std::string& piece) { return T(piece); });
}

// Tokens for line wrapping: each a word with the white space (tab, line feed,
// blank) after it; a line feed also ends its token. Always at least one token.
std::vector<std::string> splitWords(const std::string& text);

// Sorted, disjoint, non-touching half-open ranges [first, second) of integers.
using RangeList = std::vector<std::pair<int, int>>;

// Makes the list hold n as well, widening or merging neighbours. Throws
// std::out_of_range for INT_MAX, which no half-open range can hold.
void addToRanges(RangeList& ranges, int n);

} // namespace ut
