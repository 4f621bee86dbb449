// A shot's test against a shield's shape: the box tree against a plain scan
// of every box of the shape.
#include "bench/support/allocator.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/components/systems/shield.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/world/items/material.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int shieldGenerator = 50;

// A ragged slab of shield generators, 40 × 40 blocks of varying height, with
// its shape computed; and segments from all around it that pass through it
// or miss it.
struct ShieldedCraft
{
    ShieldedCraft()
    {
        for (int type : {cp::Position::Type, cp::Plan::Type, cp::BspTree::Type, cp::Shield::Type})
            craft.addComponent(type);
        BlockPlan blocks;
        int index = 0;
        for (int x = 0; x < 40; ++x)
            for (int z = 0; z < 40; ++z)
            {
                const float height = float(1 + (x * 7 + z * 3) % 5);
                blocks.addBlock(glm::vec3(2.0f * float(x), 0.5f * height, 2.0f * float(z)),
                                glm::vec3(2.0f, height, 2.0f), index - 1, index, Color(), Material(0), Matrix(),
                                shieldGenerator);
                ++index;
            }
        craft.findComponent<cp::Plan>()->setPlan(blocks);
        craft.initialize();
        shield = craft.findComponent<cp::Shield>();
        if (!shield->hasShape())
            throw std::runtime_error("the shield has no shape");

        std::mt19937 random(11);
        std::uniform_real_distribution<float> around(-40.0f, 120.0f);
        for (int i = 0; i < 1000; ++i)
        {
            const glm::vec3 from(around(random), around(random), around(random));
            const glm::vec3 to(around(random), around(random), around(random));
            segments.emplace_back(from, to - from);
        }
    }

    // Every box of the shape; the nearest hit from the segment's origin.
    bool scan(const Ray& segment, glm::vec3& hit) const
    {
        bool found = false;
        float nearest = 0.0f;
        for (const ShapedBox& box : shield->getShapeBoxes())
        {
            glm::vec3 point;
            if (!box.intersect(segment, point, 0.0f, 1.0f))
                continue;
            const glm::vec3 offset = point - segment.origin;
            const float distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            if (!found || distance < nearest)
            {
                found = true;
                nearest = distance;
                hit = point;
            }
        }
        return found;
    }

    Entity craft;
    cp::Shield* shield = nullptr;
    std::vector<Ray> segments;
};

void intersectLocalRayBesideBoxScan(benchmark::State& state)
{
    const ShieldedCraft target;
    using Clock = std::chrono::steady_clock;
    double treeSeconds = 0.0;
    double scanSeconds = 0.0;
    int treeHits = 0;
    int scanHits = 0;
    for (auto _ : state)
    {
        glm::vec3 hit;
        const Clock::time_point start = Clock::now();
        for (const Ray& segment : target.segments)
            treeHits += target.shield->intersectLocalRay(segment, hit);
        benchmark::DoNotOptimize(hit);
        const Clock::time_point tested = Clock::now();
        for (const Ray& segment : target.segments)
            scanHits += target.scan(segment, hit);
        benchmark::DoNotOptimize(hit);
        const Clock::time_point scanned = Clock::now();

        const double tree = std::chrono::duration<double>(tested - start).count();
        treeSeconds += tree;
        scanSeconds += std::chrono::duration<double>(scanned - tested).count();
        state.SetIterationTime(tree);
    }
    if (treeHits != scanHits)
        state.SkipWithError("the tree and the scan disagree on the hits");
    const double rounds = double(state.iterations());
    const double count = double(target.segments.size());
    state.counters["boxes"] = double(target.shield->getShapeBoxes().size());
    state.counters["tree_ns_per_ray"] = treeSeconds / rounds / count * 1e9;
    state.counters["scan_ns_per_ray"] = scanSeconds / rounds / count * 1e9;
    state.counters["ratio"] = treeSeconds / scanSeconds;
}
BENCHMARK(intersectLocalRayBesideBoxScan)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::keepFreedMemory();
    registerSpatialComponents();
    registerShipSystemComponents();
    return bench::runBenchmarks(argc, argv);
}
