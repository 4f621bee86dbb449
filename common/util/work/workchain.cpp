#include "common/util/work/workchain.h"

#include "common/util/diagnostics/profiler.h"
#include "common/util/json.h"
#include "common/util/math/color.h"
#include "common/util/random.h"
#include "common/util/seed.h"
#include "common/util/work/format.h"
#include "common/util/work/threadlocal.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace ut
{

namespace
{

std::shared_ptr<WorkPacket> makeEmptyPacket()
{
    return make_work([] {});
}

// Runs the graph from head on the calling thread, breadth first, each packet
// through `run`; see WorkChain::runInline.
template <class Run>
void runChainInline(const std::shared_ptr<WorkPacket>& head, const Run& run)
{
    std::deque<std::shared_ptr<WorkPacket>> pending;
    if (head)
        pending.push_back(head);
    while (!pending.empty())
    {
        std::shared_ptr<WorkPacket> packet = std::move(pending.front());
        pending.pop_front();
        if (packet->isCancelled())
            continue;
        run(*packet);
        const bool last = !packet->completionCounter || packet->completionCounter->fetch_sub(1) - 1 <= 0;
        if (last)
            pending.insert(pending.end(), packet->successors.begin(), packet->successors.end());
    }
}

void requirePacket(const std::shared_ptr<WorkPacket>& packet)
{
    if (!packet)
        throw std::invalid_argument("WorkChain: cannot enchain an empty packet pointer");
}

// "<address> '<name>'".
std::string describe(const std::shared_ptr<WorkPacket>& packet)
{
    if (!packet)
        return "none";
    return format("%p '%s'", static_cast<const void*>(packet.get()), packet->name);
}

// The timeline colour of a name hash (0xRRGGBB): the same on every thread and
// in every run, cached per thread so a dump seeds no generator per rectangle.
int colourOf(int nameHash)
{
    static ThreadLocalInitializer<std::unordered_map<int, int>> storage;
    thread_local std::unordered_map<int, int>* cached = nullptr;
    std::unordered_map<int, int>& colours = *storage.getOrInitialize(cached).get();
    auto found = colours.find(nameHash);
    if (found != colours.end())
        return found->second;

    Random random{Seed(int64_t(nameHash))};
    const float value = random.getFloat(0.5f, 1.0f);
    const float saturation = random.getFloat(0.2f, 1.0f);
    const int hue = random.getInt(0, 360);
    const int colour = int(ColorHSV(float(hue), saturation, value).toInt() & 0xFFFFFFu);
    colours.emplace(nameHash, colour);
    return colour;
}

// Names and titles go into the page as text: markup characters become
// entities, and control characters other than tab and line breaks, which a
// page cannot hold, become '?'.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                escaped += '?';
            else
                escaped += c;
        }
    }
    return escaped;
}

// A rectangle of the timeline; begin and end in seconds on the compressed axis.
struct TimelineRect
{
    double begin = 0.0;
    double end = 0.0;
    int colour = 0;
    int band = 0;
    std::string title;
};

} // namespace

namespace detail
{
void joinSuccessors(WorkPacket& fanOut, const std::shared_ptr<WorkPacket>& follower)
{
    auto counter = std::make_shared<std::atomic<int>>(int(fanOut.successors.size()));
    for (const std::shared_ptr<WorkPacket>& member : fanOut.successors)
    {
        member->completionCounter = counter;
        member->successors.assign(1, follower);
    }
}
} // namespace detail

void WorkChain::enchain(const Group& group)
{
    enchain(Group(group));
}

void WorkChain::enchain(Group&& group)
{
    for (const auto& packet : group)
        requirePacket(packet);
    if (empty())
        head = tail = makeEmptyPacket();
    if (tail->successors.empty())
    {
        tail->successors = std::move(group);
        group.clear();
        return;
    }
    std::shared_ptr<WorkPacket> join = makeEmptyPacket();
    join->successors = std::move(group);
    group.clear();
    detail::joinSuccessors(*tail, join);
    tail = join;
}

void WorkChain::enchain(const std::shared_ptr<WorkPacket>& packet)
{
    requirePacket(packet);
    if (empty())
    {
        head = tail = packet;
        return;
    }
    if (tail->successors.empty())
        tail->successors.push_back(packet);
    else
        detail::joinSuccessors(*tail, packet);
    tail = packet;
}

void WorkChain::enchain(const WorkChain& chain)
{
    if (!chain.head)
        return;
    enchain(chain.head);
    tail = chain.tail;
}

// A packet member, kept beside the chain's joins that it shares.
void WorkPacket::continueWith(const WorkChain& chain)
{
    if (!chain.head)
        return;
    std::vector<std::shared_ptr<WorkPacket>> former = std::move(successors);
    successors.clear();
    WorkPacket& last = *chain.tail;
    if (last.successors.empty())
    {
        last.successors = std::move(former);
    }
    else
    {
        // The chain ends in a group: join it first, so the former successors
        // wait for the whole group instead of starting beside the chain.
        std::shared_ptr<WorkPacket> join = makeEmptyPacket();
        join->successors = std::move(former);
        detail::joinSuccessors(last, join);
    }
    successors.push_back(chain.head);
}

void WorkChain::runInline()
{
    runChainInline(head, [](WorkPacket& packet) { packet.run(); });
}

void WorkChain::runInline(Profiler& profiler)
{
    runChainInline(head, [&profiler](WorkPacket& packet) {
        if (!profiler.isRunning())
            return packet.run();
        profiler.reenter(packet.name);
        try
        {
            packet.run();
        }
        catch (...)
        {
            profiler.done();
            throw;
        }
        profiler.done();
    });
}

void WorkChain::toString(std::ostream& stream) const
{
    stream << format("WorkChain head: %s, tail: %s", describe(head), describe(tail)) << std::endl;
    std::deque<std::shared_ptr<WorkPacket>> pending;
    if (head)
        pending.push_back(head);
    while (!pending.empty())
    {
        std::shared_ptr<WorkPacket> packet = std::move(pending.front());
        pending.pop_front();
        stream << describe(packet) << std::endl;
        if (!packet->successors.empty())
        {
            stream << "continuations: " << std::endl;
            for (const auto& successor : packet->successors)
            {
                pending.push_back(successor);
                stream << " -> " << describe(successor);
                if (successor->completionCounter)
                    stream << " counter: " << std::to_string(successor->completionCounter->load());
                stream << std::endl;
            }
        }
        stream << std::endl;
    }
}

void WorkChain::toDot(std::ostream& stream) const
{
    std::map<const WorkPacket*, std::string> ids;
    std::deque<std::shared_ptr<WorkPacket>> pending;
    if (head)
        pending.push_back(head);
    while (!pending.empty())
    {
        std::shared_ptr<WorkPacket> packet = std::move(pending.front());
        pending.pop_front();
        if (ids.count(packet.get()))
        {
            println("Warning: detected potential circular dependency to '%s'.", packet->name);
            continue;
        }
        ids.emplace(packet.get(), format("id_%i", int(ids.size())));
        pending.insert(pending.end(), packet->successors.begin(), packet->successors.end());
    }

    stream << "digraph WorkChain\n{\n";
    for (const auto& [packet, id] : ids)
        stream << format("    %s [label=\"%s\"];\n", id, packet->name);
    for (const auto& [packet, id] : ids)
    {
        for (const auto& successor : packet->successors)
        {
            stream << format("    %s -> %s", id, ids.at(successor.get()));
            if (packet->completionCounter)
                stream << format(" [label=\"%s\"]", int(packet->completionCounter->load()));
            stream << ";\n";
        }
    }
    stream << "}\n";
}

std::string WorkChain::toSvg(const Events& events)
{
    std::map<int, TimelineRect> open;
    std::map<int, std::vector<TimelineRect>> rects;
    std::vector<TimelineRect> pauses;
    double offset = events.empty() ? 0.0 : events.front().time;
    double previous = 0.0;
    int band = 0;
    int number = 0;

    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const WorkEvent& e = events[i];
        if (e.kind == WorkEvent::begin && i > 0 && previous != 0.0 && e.time - previous > 0.001)
        {
            // A long idle stretch is drawn 0.45 ms wide whatever its length.
            TimelineRect pause;
            pause.begin = previous - offset + 0.000025;
            const double shifted = offset + (e.time - previous) - 0.0005;
            pause.end = e.time - shifted - 0.000025;
            pause.title = format("Long pause of %i ms", 1000.0 * (e.time - previous));
            pause.colour = 0xD0D0D0;
            pause.band = band;
            pauses.push_back(pause);
            if (e.time - shifted > 0.0125)
            {
                ++band;
                offset = e.time - 0.0001;
            }
            else
            {
                offset = shifted;
            }
        }
        if (e.kind == WorkEvent::begin)
        {
            open[e.workerIndex].begin = e.time - offset;
        }
        else if (e.kind == WorkEvent::end)
        {
            TimelineRect rect = open[e.workerIndex];
            rect.end = e.time - offset;
            rect.title = format("#%i\n%s\n%d ms", number, e.name, 1000.0 * (rect.end - rect.begin));
            ++number;
            rect.colour = colourOf(e.nameHash);
            rect.band = band;
            rects[e.workerIndex].push_back(rect);
            open.erase(e.workerIndex);
        }
        previous = e.time;
    }

    const int largestWorker = rects.empty() ? 0 : std::max(rects.rbegin()->first, 0);
    const float blockHeight = float(largestWorker + 1) * 1.1f;
    const float bandStride = blockHeight + 2.5f;

    auto axis = [](double seconds) { return float(seconds * 1000.0 * 10.0) * 15.0f; };
    std::string svg = "<svg>\n";
    auto write = [&](const TimelineRect& rect, float top, float bottom) {
        const float x = axis(rect.begin);
        const float width = axis(rect.end) - x;
        if (width < 0.0f)
            return;
        const float y = top * 15.0f;
        const float height = bottom * 15.0f - y;
        svg += format("  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%X\">\n", x, y, width, height,
                      rect.colour);
        svg += format("    <title>%s</title>\n", xmlEscaped(rect.title));
        svg += "  </rect>\n";
    };
    for (const auto& [worker, list] : rects)
    {
        for (const TimelineRect& rect : list)
        {
            const float top = float(rect.band) * bandStride + float(worker) * 1.1f;
            write(rect, top, top + 1.0f);
        }
    }
    for (const TimelineRect& pause : pauses)
    {
        const float top = float(pause.band) * bandStride;
        write(pause, top, top + blockHeight);
    }
    svg += "</svg>\n";
    return svg;
}

std::string WorkChain::toChromeTrace(const Events& events)
{
    struct Span
    {
        double begin = 0.0;
        double end = 0.0;
        std::string name;
    };
    const double oldest = events.empty() ? 0.0 : events.front().time;
    std::map<int, Span> open;
    std::map<int, std::vector<Span>> spans;
    for (const WorkEvent& e : events)
    {
        if (e.kind == WorkEvent::begin)
        {
            open[e.workerIndex].begin = e.time;
        }
        else if (e.kind == WorkEvent::end)
        {
            Span span = open[e.workerIndex];
            if (span.begin == 0.0)
                span.begin = oldest;
            span.end = e.time;
            span.name = e.name;
            spans[e.workerIndex].push_back(span);
            open.erase(e.workerIndex);
        }
    }

    std::string json = "{\"traceEvents\": [\n";
    bool first = true;
    for (const auto& [worker, list] : spans)
    {
        for (const Span& span : list)
        {
            if (!first)
                json += ",\n";
            first = false;
            json += "{";
            json += "\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",";
            json += format("\"tid\":%i,", worker);
            json += format("\"ts\":%i,", int64_t(span.begin * 1000000.0));
            json += format("\"dur\":%i,", int64_t((span.end - span.begin) * 1000000.0));
            json += "\"name\":" + Json(span.name).toString();
            json += "}";
        }
    }
    json += "\n], \"meta_user\": \"Quelsar\", \"meta_cpu_count\": \"" +
            std::to_string(std::thread::hardware_concurrency()) + "\"}\n";
    return json;
}

} // namespace ut
