// Creating a craft from a descriptor of the ship's components: the plan is set on the descriptor's
// plan component, then an entity takes the descriptor over and initialises. The
// pair sets it beside one statistics packet (statistics and block tree) over the
// same plan, the least that creation has to compute.
#include "bench/support/seriesreporter.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/componentregistry.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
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

// n unit blocks at shuffled cells of a cubic lattice filled to about 64 %.
BlockPlan seededPlan(int n)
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
    BlockPlan plan;
    for (int i = 0; i < n; ++i)
    {
        const int parent = i == 0 ? -1 : random.getInt(0, i - 1);
        plan.addBlock(glm::vec3(cells[i]) + glm::vec3(0.5f), glm::vec3(1.0f), parent, i, Color(), Material(0),
                      Matrix(), 1);
    }
    return plan;
}

// The ship's component set, as far as this program registers its classes.
std::unique_ptr<EntityDescriptor> shipDescriptor()
{
    static const int shipTypes[] = {1,   4,   2,   3,   14,  13,  6,   21000, 5,   7,   8,   300, 301, 200, 9,   304,
                                    221, 309, 302, 303, 310, 202, 229, 230,   201, 203, 204, 205, 206, 220, 222, 12,
                                    207, 306, 208, 305, 11,  212, 213, 307,   216, 217, 308, 508, 225, 227, 228};
    auto descriptor = std::make_unique<EntityDescriptor>();
    for (int type : shipTypes)
    {
        if (ComponentRegistry::current().find(type).create)
            descriptor->addComponent(type);
    }
    return descriptor;
}

void CraftFromDescriptor(benchmark::State& state)
{
    const BlockPlan plan = seededPlan(int(state.range(0)));
    Clock::duration craftTime{}, packetTime{};
    std::size_t components = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto descriptor = shipDescriptor();
        components = descriptor->getComponents().size();
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        {
            descriptor->getComponent<cp::Plan>()->setPlan(plan);
            Entity entity;
            entity.takeOverDescriptor(std::move(*descriptor));
            benchmark::DoNotOptimize(entity.getComponents().size());
        }
        const Clock::time_point middle = Clock::now();
        {
            cp::PlanStatsWorkPacket work(plan, true, true);
            work.run();
            benchmark::DoNotOptimize(work.statistics.get());
        }
        const Clock::time_point end = Clock::now();
        craftTime += middle - start;
        packetTime += end - middle;
    }
    const double n = double(state.iterations());
    state.counters["components"] = double(components);
    state.counters["craft_us"] = std::chrono::duration<double, std::micro>(craftTime).count() / n;
    state.counters["one_stats_us"] = std::chrono::duration<double, std::micro>(packetTime).count() / n;
    state.counters["craft_over_stats"] = double(craftTime.count()) / double(packetTime.count());
}
BENCHMARK(CraftFromDescriptor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the programs do at start-up.
    registerSpatialComponents();
    registerShipSystemComponents();
    return bench::runWithSeries(argc, argv);
}
