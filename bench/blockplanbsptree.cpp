// Block trees of a large plan: building the tree of a seeded 10,000-block plan
// and a ray query on it, each beside a brute-force scan of the blocks.
#include "common/entity/plan/blockplanbsptree.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/random.h"
#include "common/util/seed.h"
#include "common/world/items/material.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

constexpr int blockCount = 10000;
constexpr int side = 25;

// 10,000 unit blocks at distinct, shuffled places of a 25³ lattice, each
// below a random earlier block.
const BlockPlan& seededPlan()
{
    static const BlockPlan plan = [] {
        Random random(Seed(20261217));
        std::vector<glm::ivec3> cells;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                for (int z = 0; z < side; ++z)
                    cells.emplace_back(x, y, z);
        for (int i = int(cells.size()) - 1; i > 0; --i)
            std::swap(cells[i], cells[random.getInt(0, i)]);
        BlockPlan built;
        for (int i = 0; i < blockCount; ++i)
        {
            const int parent = i == 0 ? -1 : random.getInt(0, i - 1);
            built.addBlock(glm::vec3(cells[i]) + glm::vec3(0.5f), glm::vec3(1.0f), parent, i, Color(), Material(0),
                           Matrix(), 1);
        }
        return built;
    }();
    return plan;
}

// A ray through the middle of the lattice, slightly off every axis.
Ray probeRay()
{
    return Ray(glm::vec3(-5.0f, 12.3f, 11.7f), glm::vec3(1.0f, 0.05f, 0.03f));
}

void BuildTree(benchmark::State& state)
{
    const auto& items = seededPlan().getItems();
    for (auto _ : state)
    {
        auto tree = gut::indexBspTreeUPtr(items, false);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items.size()));
}
BENCHMARK(BuildTree)->Unit(benchmark::kMillisecond);

// What the tree saves: every block's box against the ray, no structure.
void ScanBlocksForRayHits(benchmark::State& state)
{
    const auto& items = seededPlan().getItems();
    const Ray ray = probeRay();
    std::size_t found = 0;
    for (auto _ : state)
    {
        std::set<int> hits;
        for (const BlockPlanItem& item : items)
            if (item.block.getBox().intersect(ray, 0.0f, 100.0f))
                hits.insert(item.index);
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["blocks hit"] = double(found);
}
BENCHMARK(ScanBlocksForRayHits)->Unit(benchmark::kMicrosecond);

void QueryTreeForRayHits(benchmark::State& state)
{
    const auto tree = gut::indexBspTreeUPtr(seededPlan().getItems(), false);
    const Ray ray = probeRay();
    std::size_t found = 0;
    for (auto _ : state)
    {
        std::set<int> hits;
        tree->queryRay(ray, 0.0f, 100.0f, hits);
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["blocks hit"] = double(found);
}
BENCHMARK(QueryTreeForRayHits)->Unit(benchmark::kMicrosecond);

} // namespace
