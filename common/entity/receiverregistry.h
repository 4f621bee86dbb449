#pragma once

#include <boost/container/flat_set.hpp>

#include <cstdint>
#include <functional>
#include <utility>

namespace cp
{

// The receivers of one notification interface of a component: pairs of
// priority and receiver in Order, by default the highest priority first and
// equal priorities by descending receiver address (std::less<> gives the
// lowest first, equal ones by ascending address); a pair registered twice is
// kept once. Receivers
// are not owned: they are sibling components that register in their own
// `connect` and live as long as the sender. A component's copy starts with an
// empty registry.
template <class Receiver, class Order = std::greater<>>
class ReceiverRegistry
{
public:
    void add(Receiver* receiver, int32_t priority) { entries.emplace(priority, receiver); }

    // Calls f(receiver) on every receiver from the front. Walks a copy, so a
    // receiver may register others while it is called.
    template <class F>
    void notify(F&& f) const
    {
        const Entries snapshot = entries;
        for (const auto& entry : snapshot)
            f(*entry.second);
    }

    // The same without the copy, for senders on hot paths whose receivers
    // never register others while they are called.
    template <class F>
    void notifyInPlace(F&& f) const
    {
        for (const auto& entry : entries)
            f(*entry.second);
    }

    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }

private:
    using Entries = boost::container::flat_set<std::pair<int32_t, Receiver*>, Order>;
    Entries entries;
};

} // namespace cp
