// Building a plan block by block with BlockPlan::addBlock, from 1,000 to
// 30,000 blocks: the Series family gives the growth of the whole build; the pair
// at 10,000 blocks sets it beside a plain loop that only stores the same boxes.
#include "bench/support/seriesreporter.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/shapedbox.h"
#include "common/util/random.h"
#include "common/util/seed.h"
#include "common/world/items/material.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using Clock = bench::ThreadCpuClock;

struct Placement
{
    glm::vec3 center;
    int parent;
};

// n unit blocks at shuffled cells of a cubic lattice filled to about 64 %, each
// below a random earlier block.
std::vector<Placement> seededPlacements(int n)
{
    const int side = int(std::ceil(std::cbrt(double(n) / 0.64)));
    Random random(Seed(20261217));
    std::vector<glm::ivec3> cells;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < side; ++z)
                cells.emplace_back(x, y, z);
    for (int i = int(cells.size()) - 1; i > 0; --i)
        std::swap(cells[i], cells[random.getInt(0, i)]);
    std::vector<Placement> placements;
    for (int i = 0; i < n; ++i)
        placements.push_back({glm::vec3(cells[i]) + glm::vec3(0.5f), i == 0 ? -1 : random.getInt(0, i - 1)});
    return placements;
}

void buildPlan(const std::vector<Placement>& placements)
{
    BlockPlan plan;
    for (int i = 0; i < int(placements.size()); ++i)
        plan.addBlock(placements[i].center, glm::vec3(1.0f), placements[i].parent, i, Color(), Material(0), Matrix(),
                      1);
    benchmark::DoNotOptimize(plan.getBounds());
}

void SeriesAddBlock(benchmark::State& state)
{
    const std::vector<Placement> placements = seededPlacements(int(state.range(0)));
    for (auto _ : state)
        buildPlan(placements);
    state.counters["ns_per_block"] =
        benchmark::Counter(double(placements.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(SeriesAddBlock)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The plan beside a plain loop that stores the same boxes with their bounds.
void AddBlockPair(benchmark::State& state)
{
    const std::vector<Placement> placements = seededPlacements(int(state.range(0)));
    Clock::duration planTime{}, loopTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        buildPlan(placements);
        const Clock::time_point middle = Clock::now();
        {
            std::vector<ShapedBox> boxes;
            Box bounds = Box::fromCorners(glm::vec3(1e30f), glm::vec3(-1e30f));
            for (const Placement& p : placements)
            {
                boxes.emplace_back(Box(p.center, glm::vec3(1.0f)));
                bounds.lower = glm::min(bounds.lower, boxes.back().lower);
                bounds.upper = glm::max(bounds.upper, boxes.back().upper);
            }
            benchmark::DoNotOptimize(boxes.data());
            benchmark::DoNotOptimize(bounds);
        }
        const Clock::time_point end = Clock::now();
        planTime += middle - start;
        loopTime += end - middle;
    }
    const double blocks = double(state.iterations()) * double(placements.size());
    state.counters["plan_ns_per_block"] = std::chrono::duration<double, std::nano>(planTime).count() / blocks;
    state.counters["loop_ns_per_block"] = std::chrono::duration<double, std::nano>(loopTime).count() / blocks;
    state.counters["plan_over_loop"] = double(planTime.count()) / double(loopTime.count());
}
BENCHMARK(AddBlockPair)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithSeries(argc, argv);
}
