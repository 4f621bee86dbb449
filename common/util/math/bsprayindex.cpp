#include "common/util/math/bsprayindex.h"

#include "common/util/math/ray.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace
{

// Lists at least this long get a hierarchy; leaves hold at most leafSize entries.
constexpr std::int32_t bvhThreshold = 16;
constexpr std::int32_t leafSize = 4;
// Relative margin of the grown boxes: far above the single-precision rounding of
// the exact tests (a few units in the last place of the coordinates involved).
constexpr float relativeMargin = 1e-4f;

float largestMagnitude(const glm::vec3& v)
{
    return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z)));
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The ray as the region test reads it: Box::intersect's own values.
struct RegionProbe
{
    glm::vec3 origin;
    glm::vec3 inverse;
    std::int32_t sign[3];
    float margin;
    float tMin;
    float tMax;
};

// Box::intersect of the region grown by margin: an origin strictly inside, or
// the slab test (values that are not a number pass over their axis). Every
// step is computed and the answers combined without branches, which the
// hardware cannot predict here; the answer is the same.
[[gnu::always_inline]] inline bool regionReached(const glm::vec3& regionLower, const glm::vec3& regionUpper,
                                                 const RegionProbe& r)
{
    const glm::vec3 lower = regionLower - glm::vec3(r.margin);
    const glm::vec3 upper = regionUpper + glm::vec3(r.margin);
    const glm::vec3& p = r.origin;
    const bool inside = (lower.x < p.x) & (p.x < upper.x) & (lower.y < p.y) & (p.y < upper.y) & (lower.z < p.z) &
                        (p.z < upper.z);
    float near[3], far[3];
    for (int a = 0; a < 3; ++a)
    {
        const float nearBound = r.sign[a] ? upper[a] : lower[a];
        const float farBound = r.sign[a] ? lower[a] : upper[a];
        near[a] = (nearBound - p[a]) * r.inverse[a];
        far[a] = (farBound - p[a]) * r.inverse[a];
    }
    auto larger = [](float a, float b) { return ((b > a) | (a != a)) ? b : a; };
    auto smaller = [](float a, float b) { return ((b < a) | (a != a)) ? b : a; };
    bool passes = !(near[0] > far[1]) & !(near[1] > far[0]);
    float t0 = larger(near[0], near[1]);
    float t1 = smaller(far[0], far[1]);
    passes &= !(t0 > far[2]) & !(near[2] > t1);
    t0 = larger(t0, near[2]);
    t1 = smaller(t1, far[2]);
    t0 = t0 != t0 ? 0.0f : t0;
    t1 = t1 != t1 ? 0.0f : t1;
    passes &= (r.tMax > t0) & (t1 > r.tMin);
    return inside | passes;
}

// The ray as the filter reads it.
struct Probe
{
    glm::vec3 origin;
    glm::vec3 inverse;
    float tMin;
    float tMax;
};

// Whether the ray may meet the box grown by margin between tMin and tMax. An
// axis that gives a value that is not a number sets no bound, so the answer
// only errs towards yes.
[[gnu::always_inline]] inline bool mayReach(const glm::vec3& lower, const glm::vec3& upper, float margin,
                                            const Probe& probe)
{
    float t0 = probe.tMin, t1 = probe.tMax;
    for (int a = 0; a < 3; ++a)
    {
        const float enter = (lower[a] - margin - probe.origin[a]) * probe.inverse[a];
        const float leave = (upper[a] + margin - probe.origin[a]) * probe.inverse[a];
        const bool skip = (enter != enter) | (leave != leave);
        const float first = enter < leave ? enter : leave;
        const float last = enter < leave ? leave : enter;
        t0 = skip ? t0 : (first > t0 ? first : t0);
        t1 = skip ? t1 : (last < t1 ? last : t1);
    }
    return t0 <= t1;
}

struct Scratch
{
    std::vector<std::uint32_t> marks;
    std::uint32_t epoch = 0;
    std::vector<std::int32_t> stack;
    std::vector<std::int32_t> candidates;
    std::vector<std::int32_t> hits;
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

} // namespace

std::vector<std::int32_t>& BspRayIndex::hitScratch()
{
    return scratch().hits;
}

void BspRayIndex::clear()
{
    nodes.clear();
    nodeBvh.clear();
    nodeFullBoxes.clear();
    slots.clear();
    bvh.clear();
    bvhSlots.clear();
    treeNodeCount = 0;
    entryCount = 0;
    levels = 0;
    shared = false;
}

void BspRayIndex::build(const BspLayout& layout, const BspLayout::Boxes& boxes,
                        const std::vector<std::uint8_t>& fullBox)
{
    clear();
    treeNodeCount = layout.nodes.size();
    entryCount = boxes.count;
    shared = layout.lists.size() > boxes.count;
    if (layout.nodes.empty())
        return;

    // The linked nodes in depth-first order, child0 first.
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> renumbered(layout.nodes.size(), -1);
    std::vector<std::pair<std::int32_t, std::int32_t>> pending = {{0, 0}};
    while (!pending.empty())
    {
        const auto [n, level] = pending.back();
        pending.pop_back();
        levels = std::max(levels, level + 1);
        renumbered[std::size_t(n)] = std::int32_t(order.size());
        order.push_back(n);
        const BspLayout::Node& node = layout.nodes[std::size_t(n)];
        if (node.child1 != -1)
            pending.push_back({node.child1, level + 1});
        if (node.child0 != -1)
            pending.push_back({node.child0, level + 1});
    }

    nodes.resize(order.size());
    slots.reserve(layout.lists.size());
    nodeBvh.assign(order.size(), -1);
    nodeFullBoxes.assign(order.size(), 1);
    std::size_t ordered = 0;
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        const BspLayout::Node& from = layout.nodes[std::size_t(order[k])];
        Node& node = nodes[k];
        const std::int32_t children[2] = {from.child0, from.child1};
        for (int c = 0; c < 2; ++c)
        {
            node.child[c] = children[c] == -1 ? -1 : renumbered[std::size_t(children[c])];
            const Box& box = children[c] == -1 ? from.box : layout.nodes[std::size_t(children[c])].box;
            node.lower[c] = box.lower;
            node.upper[c] = box.upper;
        }
        node.first = std::int32_t(slots.size());
        node.count = from.count;
        for (std::int32_t i = 0; i < from.count; ++i)
        {
            const std::int32_t entry = layout.lists[std::size_t(from.first + i)];
            const Box& box = boxes[std::size_t(entry)];
            Slot slot{box.lower, box.upper, entry, fullBox[std::size_t(entry)] ? 2u : 0u};
            if (isFinite(box.lower) && isFinite(box.upper))
            {
                slot.flags |= 1;
                float margin =
                    relativeMargin * (1.0f + std::max(largestMagnitude(box.lower), largestMagnitude(box.upper)));
                slot.lower -= glm::vec3(margin);
                slot.upper += glm::vec3(margin);
            }
            slots.push_back(slot);
        }
        if (node.count >= bvhThreshold)
            ordered += std::size_t(node.count);
    }

    bvhSlots.reserve(ordered);
    for (std::size_t k = 0; k < nodes.size(); ++k)
    {
        const Node& node = nodes[k];
        if (node.count < bvhThreshold)
            continue;
        bool finite = true;
        for (std::int32_t i = 0; i < node.count; ++i)
        {
            const Slot& slot = slots[std::size_t(node.first + i)];
            finite = finite && (slot.flags & 1);
            nodeFullBoxes[k] = nodeFullBoxes[k] && (slot.flags & 2);
        }
        if (!finite)
            continue;
        const std::size_t start = bvhSlots.size();
        for (std::int32_t i = 0; i < node.count; ++i)
        {
            Slot slot = slots[std::size_t(node.first + i)];
            slot.flags = std::uint32_t(i);
            bvhSlots.push_back(slot);
        }
        nodeBvh[k] = buildBvh(bvhSlots.data() + start, node.count);
    }
}

std::int32_t BspRayIndex::buildBvh(Slot* first, std::int32_t count)
{
    struct Pending
    {
        std::int32_t at;
        Slot* slots;
        std::int32_t count;
    };
    const std::int32_t root = std::int32_t(bvh.size());
    bvh.push_back(BvhNode{});
    std::vector<Pending> pending = {{root, first, count}};
    while (!pending.empty())
    {
        const Pending job = pending.back();
        pending.pop_back();
        glm::vec3 lower = job.slots[0].lower, upper = job.slots[0].upper;
        glm::vec3 centerLow = lower + upper, centerHigh = centerLow;
        for (std::int32_t k = 1; k < job.count; ++k)
        {
            const Slot& slot = job.slots[k];
            lower = glm::min(lower, slot.lower);
            upper = glm::max(upper, slot.upper);
            const glm::vec3 center = slot.lower + slot.upper;
            centerLow = glm::min(centerLow, center);
            centerHigh = glm::max(centerHigh, center);
        }
        if (job.count <= leafSize)
        {
            bvh[std::size_t(job.at)] = BvhNode{lower, upper, std::int32_t(job.slots - bvhSlots.data()), job.count};
            continue;
        }
        const glm::vec3 spread = centerHigh - centerLow;
        const int axis = spread.x > spread.y ? (spread.x > spread.z ? 0 : 2) : (spread.y > spread.z ? 1 : 2);
        const std::int32_t half = job.count / 2;
        std::nth_element(job.slots, job.slots + half, job.slots + job.count, [axis](const Slot& a, const Slot& b)
                         { return a.lower[axis] + a.upper[axis] < b.lower[axis] + b.upper[axis]; });
        const std::int32_t left = std::int32_t(bvh.size());
        bvh.push_back(BvhNode{});
        bvh.push_back(BvhNode{});
        bvh[std::size_t(job.at)] = BvhNode{lower, upper, left, 0};
        pending.push_back({left + 1, job.slots + half, job.count - half});
        pending.push_back({left, job.slots, half});
    }
    return root;
}

bool BspRayIndex::walk(const Ray& ray, float tMin, float tMax, Visit visit, void* context) const
{
    if (nodes.empty())
        return false;
    Scratch& s = scratch();
    std::uint32_t* marks = nullptr;
    std::uint32_t epoch = 0;
    if (shared)
    {
        if (s.marks.size() < entryCount)
            s.marks.resize(entryCount, 0);
        if (++s.epoch == 0)
        {
            std::fill(s.marks.begin(), s.marks.end(), 0);
            s.epoch = 1;
        }
        epoch = s.epoch;
        marks = s.marks.data();
    }
    // Whether this walk meets the entry for the first time (an entry's filter
    // and test give the same answer in every node that holds it).
    auto first = [marks, epoch](std::int32_t entry)
    {
        if (!marks)
            return true;
        if (marks[entry] == epoch)
            return false;
        marks[entry] = epoch;
        return true;
    };

    // Filtering is sound only for a ray of finite numbers; otherwise every entry
    // of a reached node goes to the exact test.
    const bool filter = isFinite(ray.origin) && isFinite(ray.direction) && std::isfinite(ray.thickness) &&
                        !std::isnan(tMin) && !std::isnan(tMax);
    const float halfThickness = 0.5f * ray.thickness;
    const Probe probe{ray.origin, glm::vec3(1.0f) / ray.direction, tMin, tMax};
    const float margin = relativeMargin * largestMagnitude(ray.origin) + std::max(halfThickness, 0.0f);
    const bool thick = halfThickness > 0.0f;

    const RegionProbe region{ray.origin, ray.invDirection, {ray.sign[0], ray.sign[1], ray.sign[2]}, halfThickness,
                             tMin, tMax};

    // A depth-first walk holds at most one pending sibling per level.
    if (s.stack.size() < std::size_t(levels) + 2)
        s.stack.resize(std::size_t(levels) + 2);
    std::int32_t* stack = s.stack.data();
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const std::size_t index = std::size_t(stack[--top]);
        const Node& node = nodes[index];
        if (node.count >= bvhThreshold && nodeBvh[index] != -1 && filter && (!thick || nodeFullBoxes[index]))
        {
            // The hierarchy finds the candidates; they are visited in list order.
            std::vector<std::int32_t>& found = s.candidates;
            found.clear();
            std::int32_t pending[64];
            int top = 0;
            pending[top++] = nodeBvh[index];
            while (top > 0)
            {
                const BvhNode& b = bvh[std::size_t(pending[--top])];
                if (!mayReach(b.lower, b.upper, margin, probe))
                    continue;
                if (b.count == 0)
                {
                    pending[top++] = b.left + 1;
                    pending[top++] = b.left;
                    continue;
                }
                for (const Slot* slot = &bvhSlots[std::size_t(b.left)], *end = slot + b.count; slot != end; ++slot)
                {
                    if (mayReach(slot->lower, slot->upper, margin, probe))
                        found.push_back(std::int32_t(slot->flags));
                }
            }
            std::sort(found.begin(), found.end());
            for (std::int32_t position : found)
            {
                const std::int32_t entry = slots[std::size_t(node.first + position)].entry;
                if (first(entry) && visit(context, entry))
                    return true;
            }
        }
        else
        {
            for (const Slot* slot = slots.data() + node.first, *end = slot + node.count; slot != end; ++slot)
            {
                const bool candidate = !filter || !(slot->flags & 1) || (thick && !(slot->flags & 2)) ||
                                       mayReach(slot->lower, slot->upper, margin, probe);
                if (candidate && first(slot->entry) && visit(context, slot->entry))
                    return true;
            }
        }
        for (int c = 1; c >= 0; --c)
        {
            stack[top] = node.child[c];
            top += std::size_t((node.child[c] != -1) & regionReached(node.lower[c], node.upper[c], region));
        }
    }
    return false;
}
