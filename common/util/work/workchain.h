#pragma once

#include "common/util/work/workerpool.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Profiler;

namespace ut
{

// A builder that links work packets into a staged graph: each enchained group
// runs in parallel, and what follows it starts once its last member completes.
// The chain owns no thread and keeps no completion state; its owner queues
// head into a pool (or calls runInline) once the chain is complete, and may
// drop the chain object right after. No lock: one thread builds and dumps it.
class WorkChain
{
public:
    using Group = std::vector<std::shared_ptr<WorkPacket>>;
    using Events = boost::circular_buffer<WorkEvent>;

    // An empty chain.
    WorkChain() = default;

    // A group of packets that run in parallel. An empty packet pointer (here or
    // below) throws std::invalid_argument and leaves the chain unchanged.
    void enchain(const Group& group);
    // The same, taking the group's packets; the vector is left empty.
    void enchain(Group&& group);
    void enchain(const std::shared_ptr<WorkPacket>& packet);
    // Appends another chain; an empty one is ignored.
    void enchain(const WorkChain& chain);

    // Runs the graph on the calling thread, breadth first. Cancelled packets are
    // skipped; no packet is marked finished. An exception from a run leaves the
    // rest unrun and propagates.
    void runInline();
    // The same; while the profiler is running, each packet runs inside the open
    // section's child named after the packet (entered again on every run, so
    // repeated runs add up), which is closed also when the run throws.
    void runInline(Profiler& profiler);

    // Packets and their successors, one block per path that reaches a packet.
    // Not for cyclic chains.
    void toString(std::ostream& stream) const;
    // The chain as a Graphviz graph; a packet reached again is reported on
    // standard output and not expanded again.
    void toDot(std::ostream& stream) const;

    // An SVG timeline of a pool's work events (oldest first), one row per
    // worker, long idle stretches cut short. The caller copies the events under
    // the pool's eventsMutex.
    static std::string toSvg(const Events& events);
    // The same events as Trace Event Format JSON (complete events).
    static std::string toChromeTrace(const Events& events);

    bool empty() const { return !head && !tail; }

    std::shared_ptr<WorkPacket> head;
    // The last single packet, or the fan-out packet of the last group.
    std::shared_ptr<WorkPacket> tail;
};

namespace detail
{
// Gives every successor of `fanOut` one shared counter and `follower` as its only
// successor, so follower starts when the last of them completes.
void joinSuccessors(WorkPacket& fanOut, const std::shared_ptr<WorkPacket>& follower);
} // namespace detail

} // namespace ut
