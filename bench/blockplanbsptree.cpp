// Block trees of large plans, in both insertion modes (overlapping is what the
// game builds: cp::BspTree and the plan statistics). Each pair measures the
// tree beside a scan of every block with the same test the tree answers by
// (the block's shape clipping the ray), in one run, and reports the speed-up;
// the Series families give the growth from 1,000 to 100,000 blocks.
#include "bench/support/seriesreporter.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blockplanbsptree.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sat.h"
#include "common/util/random.h"
#include "common/util/seed.h"
#include "common/world/items/material.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

using Clock = bench::ThreadCpuClock;
using Tree = BspTree<int>;

constexpr int rayCount = 32;
constexpr float rayReach = 3.0f;

// n unit blocks at distinct, shuffled places of a cubic lattice filled to about
// 64 %, each below a random earlier block (10,000 blocks fill a 25³ lattice).
const BlockPlan& seededPlan(int n)
{
    static std::map<int, std::unique_ptr<BlockPlan>> plans;
    std::unique_ptr<BlockPlan>& plan = plans[n];
    if (plan)
        return *plan;
    const int side = int(std::ceil(std::cbrt(double(n) / 0.64)));
    Random random(Seed(20261217));
    std::vector<glm::ivec3> cells;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z)
                cells.emplace_back(x, y, z);
    for (int i = int(cells.size()) - 1; i > 0; --i)
        std::swap(cells[i], cells[random.getInt(0, i)]);
    plan = std::make_unique<BlockPlan>();
    for (int i = 0; i < n; ++i)
    {
        const int parent = i == 0 ? -1 : random.getInt(0, i - 1);
        plan->addBlock(glm::vec3(cells[i]) + glm::vec3(0.5f), glm::vec3(1.0f), parent, i, Color(), Material(0),
                       Matrix(), 1);
    }
    return *plan;
}

// Seeded rays from outside the plan towards points inside it; a parameter of 1
// reaches the point, rayReach goes out on the far side.
std::vector<Ray> probeRays(const BlockPlan& plan)
{
    Random random(Seed(77));
    const Box& bounds = plan.getBounds();
    const glm::vec3 center = bounds.center();
    const float radius = 0.75f * glm::length(bounds.size());
    std::vector<Ray> rays;
    for (int i = 0; i < rayCount; ++i)
    {
        glm::vec3 away(random.getFloat(-1, 1), random.getFloat(-1, 1), random.getFloat(-1, 1));
        if (glm::length(away) < 0.1f)
            away = glm::vec3(1, 0.1f, 0.2f);
        const glm::vec3 from = center + glm::normalize(away) * radius;
        const glm::vec3 to(random.getFloat(bounds.lower.x, bounds.upper.x),
                           random.getFloat(bounds.lower.y, bounds.upper.y),
                           random.getFloat(bounds.lower.z, bounds.upper.z));
        rays.emplace_back(from, to - from);
    }
    return rays;
}

const Tree& seededTree(int n, bool overlap)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Tree>> trees;
    std::unique_ptr<Tree>& tree = trees[{n, overlap}];
    if (!tree)
        tree = gut::indexBspTreeUPtr(seededPlan(n).getItems(), overlap);
    return *tree;
}

// Every block of the tree tested with the tree's own entry test.
void scanForRayHits(const Tree& tree, const Ray& ray, std::set<int>& hits)
{
    for (const Tree::Entry& entry : tree.entries)
        if (clipRay(entry.shape.planes, ray, 0.0f, rayReach))
            hits.insert(entry.element);
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One iteration: every probe ray through the tree, then through the scan.
void rayQueryPair(benchmark::State& state, bool overlap)
{
    const int n = int(state.range(0));
    const Tree& tree = seededTree(n, overlap);
    const std::vector<Ray> rays = probeRays(seededPlan(n));
    for (const Ray& ray : rays)
    {
        std::set<int> viaTree, viaScan;
        tree.queryRay(ray, 0.0f, rayReach, viaTree);
        scanForRayHits(tree, ray, viaScan);
        if (viaTree != viaScan)
        {
            state.SkipWithError("the tree and the scan disagree");
            return;
        }
    }
    Clock::duration treeTime{}, scanTime{};
    std::size_t hitCount = 0;
    std::set<int> hits;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const Ray& ray : rays)
        {
            hits.clear();
            tree.queryRay(ray, 0.0f, rayReach, hits);
            hitCount += hits.size();
        }
        const Clock::time_point middle = Clock::now();
        for (const Ray& ray : rays)
        {
            hits.clear();
            scanForRayHits(tree, ray, hits);
            hitCount += hits.size();
        }
        const Clock::time_point end = Clock::now();
        treeTime += middle - start;
        scanTime += end - middle;
    }
    benchmark::DoNotOptimize(hitCount);
    const double queries = double(state.iterations()) * rayCount;
    state.counters["tree_ns"] = seconds(treeTime) / queries * 1e9;
    state.counters["scan_ns"] = seconds(scanTime) / queries * 1e9;
    state.counters["speedup"] = seconds(scanTime) / seconds(treeTime);
}

void RayQueryOverlapping(benchmark::State& state)
{
    rayQueryPair(state, true);
}
BENCHMARK(RayQueryOverlapping)->Arg(10000)->Unit(benchmark::kMicrosecond);

void RayQueryContained(benchmark::State& state)
{
    rayQueryPair(state, false);
}
BENCHMARK(RayQueryContained)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The tree alone, per query, for the growth with the plan's size.
void rayQuerySeries(benchmark::State& state, bool overlap)
{
    const int n = int(state.range(0));
    const Tree& tree = seededTree(n, overlap);
    const std::vector<Ray> rays = probeRays(seededPlan(n));
    std::set<int> hits;
    std::size_t hitCount = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : rays)
        {
            hits.clear();
            tree.queryRay(ray, 0.0f, rayReach, hits);
            hitCount += hits.size();
        }
    }
    benchmark::DoNotOptimize(hitCount);
    state.counters["hits_per_ray"] = double(hitCount) / (double(state.iterations()) * rayCount);
}

void SeriesRayQueryOverlapping(benchmark::State& state)
{
    rayQuerySeries(state, true);
}
BENCHMARK(SeriesRayQueryOverlapping)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(
    benchmark::kMicrosecond);

void SeriesRayQueryContained(benchmark::State& state)
{
    rayQuerySeries(state, false);
}
BENCHMARK(SeriesRayQueryContained)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(
    benchmark::kMicrosecond);

// Building the tree, per block, beside the least any build does: the entries
// with their shapes, in a plain loop.
void buildPair(benchmark::State& state, bool overlap)
{
    const int n = int(state.range(0));
    const std::vector<BlockPlanItem>& items = seededPlan(n).getItems();
    Clock::duration buildTime{}, loopTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        {
            auto tree = gut::indexBspTreeUPtr(items, overlap);
            benchmark::DoNotOptimize(tree.get());
        }
        const Clock::time_point middle = Clock::now();
        {
            std::vector<Tree::Entry> entries;
            entries.reserve(items.size());
            for (const BlockPlanItem& item : items)
            {
                const ShapedBox& box = item.block.getBox();
                entries.push_back(Tree::Entry{item.index, box, SatShape(box)});
            }
            benchmark::DoNotOptimize(entries.data());
        }
        const Clock::time_point end = Clock::now();
        buildTime += middle - start;
        loopTime += end - middle;
    }
    const double blocks = double(state.iterations()) * double(n);
    state.counters["build_ns_per_block"] = seconds(buildTime) / blocks * 1e9;
    state.counters["entries_ns_per_block"] = seconds(loopTime) / blocks * 1e9;
    state.counters["build_over_entries"] = seconds(buildTime) / seconds(loopTime);
}

void BuildOverlapping(benchmark::State& state)
{
    buildPair(state, true);
}
BENCHMARK(BuildOverlapping)->Arg(10000)->Unit(benchmark::kMillisecond);

void BuildContained(benchmark::State& state)
{
    buildPair(state, false);
}
BENCHMARK(BuildContained)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithSeries(argc, argv);
}
