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

// Box::intersect of the region grown by margin: an origin strictly inside, or
// the slab test (values that are not a number pass over their axis).
inline bool regionReached(const glm::vec3& regionLower, const glm::vec3& regionUpper, const Ray& ray, float margin,
                          float tMin, float tMax)
{
    const glm::vec3 lower = regionLower - glm::vec3(margin);
    const glm::vec3 upper = regionUpper + glm::vec3(margin);
    const glm::vec3& p = ray.origin;
    if (lower.x < p.x && p.x < upper.x && lower.y < p.y && p.y < upper.y && lower.z < p.z && p.z < upper.z)
        return true;

    const glm::vec3* bounds[2] = {&lower, &upper};
    auto near = [&](int a) { return ((*bounds[ray.sign[a]])[a] - ray.origin[a]) * ray.invDirection[a]; };
    auto far = [&](int a) { return ((*bounds[1 - ray.sign[a]])[a] - ray.origin[a]) * ray.invDirection[a]; };
    auto larger = [](float a, float b) { return b > a || a != a ? b : a; };
    auto smaller = [](float a, float b) { return b < a || a != a ? b : a; };

    float nearX = near(0), farX = far(0), nearY = near(1), farY = far(1);
    if (nearX > farY || nearY > farX)
        return false;
    float t0 = larger(nearX, nearY);
    float t1 = smaller(farX, farY);
    float nearZ = near(2), farZ = far(2);
    if (t0 > farZ || nearZ > t1)
        return false;
    t0 = larger(t0, nearZ);
    t1 = smaller(t1, farZ);
    if (t0 != t0)
        t0 = 0.0f;
    if (t1 != t1)
        t1 = 0.0f;
    return tMax > t0 && t1 > tMin;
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
inline bool mayReach(const glm::vec3& lower, const glm::vec3& upper, float margin, const Probe& probe)
{
    float t0 = probe.tMin, t1 = probe.tMax;
    for (int a = 0; a < 3; ++a)
    {
        float enter = (lower[a] - margin - probe.origin[a]) * probe.inverse[a];
        float leave = (upper[a] + margin - probe.origin[a]) * probe.inverse[a];
        if (enter != enter || leave != leave)
            continue;
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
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
    lists.clear();
    entryLower.clear();
    entryUpper.clear();
    entryFlags.clear();
    bvh.clear();
    order.clear();
}

void BspRayIndex::build(const BspLayout& layout, const BspLayout::Boxes& boxes,
                        const std::vector<std::uint8_t>& fullBox)
{
    clear();
    entryLower.resize(boxes.count);
    entryUpper.resize(boxes.count);
    entryFlags.resize(boxes.count);
    for (std::size_t i = 0; i < boxes.count; ++i)
    {
        const Box& box = boxes[i];
        std::uint8_t flags = fullBox[i] ? 2 : 0;
        if (isFinite(box.lower) && isFinite(box.upper))
        {
            flags |= 1;
            float margin = relativeMargin * (1.0f + std::max(largestMagnitude(box.lower), largestMagnitude(box.upper)));
            entryLower[i] = box.lower - glm::vec3(margin);
            entryUpper[i] = box.upper + glm::vec3(margin);
        }
        entryFlags[i] = flags;
    }

    lists = layout.lists;
    nodes.reserve(layout.nodes.size());
    std::size_t ordered = 0;
    for (const BspLayout::Node& node : layout.nodes)
    {
        nodes.push_back(Node{node.box.lower, node.box.upper, node.child0, node.child1, node.first, node.count, -1, true});
        if (node.count >= bvhThreshold)
            ordered += std::size_t(node.count);
    }
    order.reserve(ordered);
    for (Node& node : nodes)
    {
        if (node.count < bvhThreshold)
            continue;
        const std::int32_t* list = lists.data() + node.first;
        bool finite = true;
        for (std::int32_t k = 0; k < node.count; ++k)
        {
            finite = finite && (entryFlags[list[k]] & 1);
            node.bvhFullBoxes = node.bvhFullBoxes && (entryFlags[list[k]] & 2);
        }
        if (!finite)
            continue;
        const std::size_t start = order.size();
        for (std::int32_t k = 0; k < node.count; ++k)
            order.push_back(k);
        node.bvh = buildBvh(order.data() + start, node.count, list);
    }
}

std::int32_t BspRayIndex::buildBvh(std::int32_t* positions, std::int32_t count, const std::int32_t* list)
{
    struct Pending
    {
        std::int32_t at;
        std::int32_t* positions;
        std::int32_t count;
    };
    const std::int32_t root = std::int32_t(bvh.size());
    bvh.push_back(BvhNode{});
    std::vector<Pending> pending = {{root, positions, count}};
    while (!pending.empty())
    {
        const Pending job = pending.back();
        pending.pop_back();
        glm::vec3 lower = entryLower[list[job.positions[0]]], upper = entryUpper[list[job.positions[0]]];
        glm::vec3 centerLow = lower + upper, centerHigh = centerLow;
        for (std::int32_t k = 1; k < job.count; ++k)
        {
            const std::int32_t entry = list[job.positions[k]];
            lower = glm::min(lower, entryLower[entry]);
            upper = glm::max(upper, entryUpper[entry]);
            const glm::vec3 center = entryLower[entry] + entryUpper[entry];
            centerLow = glm::min(centerLow, center);
            centerHigh = glm::max(centerHigh, center);
        }
        if (job.count <= leafSize)
        {
            bvh[job.at] = BvhNode{lower, upper, std::int32_t(job.positions - order.data()), job.count};
            continue;
        }
        const glm::vec3 spread = centerHigh - centerLow;
        const int axis = spread.x > spread.y ? (spread.x > spread.z ? 0 : 2) : (spread.y > spread.z ? 1 : 2);
        const std::int32_t half = job.count / 2;
        std::nth_element(job.positions, job.positions + half, job.positions + job.count,
                         [&](std::int32_t a, std::int32_t b)
                         {
                             return entryLower[list[a]][axis] + entryUpper[list[a]][axis] <
                                    entryLower[list[b]][axis] + entryUpper[list[b]][axis];
                         });
        const std::int32_t left = std::int32_t(bvh.size());
        bvh.push_back(BvhNode{});
        bvh.push_back(BvhNode{});
        bvh[job.at] = BvhNode{lower, upper, left, 0};
        pending.push_back({left + 1, job.positions + half, job.count - half});
        pending.push_back({left, job.positions, half});
    }
    return root;
}

bool BspRayIndex::walk(const Ray& ray, float tMin, float tMax, Visit visit, void* context) const
{
    if (nodes.empty())
        return false;
    Scratch& s = scratch();
    if (s.marks.size() < entryLower.size())
        s.marks.resize(entryLower.size(), 0);
    if (++s.epoch == 0)
    {
        std::fill(s.marks.begin(), s.marks.end(), 0);
        s.epoch = 1;
    }
    const std::uint32_t epoch = s.epoch;
    std::uint32_t* marks = s.marks.data();

    // Filtering is sound only for a ray of finite numbers; otherwise every entry
    // of a reached node goes to the exact test.
    const bool filter = isFinite(ray.origin) && isFinite(ray.direction) && std::isfinite(ray.thickness) &&
                        !std::isnan(tMin) && !std::isnan(tMax);
    const float halfThickness = 0.5f * ray.thickness;
    Probe probe{ray.origin, glm::vec3(1.0f) / ray.direction, tMin, tMax};
    const float margin = relativeMargin * largestMagnitude(ray.origin) + std::max(halfThickness, 0.0f);
    const bool thick = halfThickness > 0.0f;

    auto candidate = [&](std::int32_t entry)
    {
        const std::uint8_t flags = entryFlags[entry];
        if (!filter || !(flags & 1) || (thick && !(flags & 2)))
            return true;
        return mayReach(entryLower[entry], entryUpper[entry], margin, probe);
    };

    std::vector<std::int32_t>& stack = s.stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty())
    {
        const Node& node = nodes[std::size_t(stack.back())];
        stack.pop_back();
        const std::int32_t* list = lists.data() + node.first;
        if (node.bvh != -1 && filter && (!thick || node.bvhFullBoxes))
        {
            // The hierarchy finds the candidates; they are visited in list order.
            std::vector<std::int32_t>& found = s.candidates;
            found.clear();
            std::int32_t pending[64];
            int top = 0;
            pending[top++] = node.bvh;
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
                for (std::int32_t k = 0; k < b.count; ++k)
                {
                    const std::int32_t position = order[std::size_t(b.left + k)];
                    const std::int32_t entry = list[position];
                    if (marks[entry] != epoch && mayReach(entryLower[entry], entryUpper[entry], margin, probe))
                        found.push_back(position);
                }
            }
            std::sort(found.begin(), found.end());
            for (std::int32_t position : found)
            {
                const std::int32_t entry = list[position];
                if (marks[entry] == epoch)
                    continue;
                marks[entry] = epoch;
                if (visit(context, entry))
                    return true;
            }
        }
        else
        {
            for (std::int32_t k = 0; k < node.count; ++k)
            {
                const std::int32_t entry = list[k];
                if (marks[entry] == epoch)
                    continue;
                marks[entry] = epoch;
                if (candidate(entry) && visit(context, entry))
                    return true;
            }
        }
        if (node.child1 != -1 && regionReached(nodes[std::size_t(node.child1)].lower,
                                               nodes[std::size_t(node.child1)].upper, ray, halfThickness, tMin, tMax))
            stack.push_back(node.child1);
        if (node.child0 != -1 && regionReached(nodes[std::size_t(node.child0)].lower,
                                               nodes[std::size_t(node.child0)].upper, ray, halfThickness, tMin, tMax))
            stack.push_back(node.child0);
    }
    return false;
}
