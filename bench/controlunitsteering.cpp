// The automatic pilot's steering of a fleet of crafts beside the part of it
// that every caller needs anyway: the target's direction in each craft's frame.
#include "bench/support/allocator.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/rotator.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>


#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int fleetSize = 10000;

// Crafts scattered and turned at random, each with its own target.
struct Fleet
{
    Fleet()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-5000.0f, 5000.0f);
        std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
        for (int i = 0; i < fleetSize; ++i)
        {
            auto craft = std::make_unique<Entity>();
            for (int type :
                 {cp::Position::Type, cp::Velocity::Type, cp::ControlUnit::Type, cp::Engine::Type, cp::Rotator::Type})
                craft->addComponent(type);
            glm::vec3 look(axis(random), axis(random), axis(random));
            if (glm::length(look) < 0.1f)
                look = glm::vec3(0.0f, 0.0f, 1.0f);
            const glm::vec3 up =
                glm::abs(glm::normalize(look).y) > 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
            craft->findComponent<cp::Position>()->setTransform(EntityPosition(
                glm::dvec3(place(random), place(random), place(random)), MatrixLookUp(glm::normalize(look), up)));
            craft->findComponent<cp::Velocity>()->setAngularVelocity(glm::vec3(0.0f, 1.0f, 0.0f), 0.3f);
            auto* engine = craft->findComponent<cp::Engine>();
            engine->maxVelocity = 100.0;
            engine->acceleration = 10.0;
            units.push_back(craft->findComponent<cp::ControlUnit>());
            targets.emplace_back(place(random), place(random), place(random));
            crafts.push_back(std::move(craft));
        }
    }

    std::vector<std::unique_ptr<Entity>> crafts;
    std::vector<cp::ControlUnit*> units;
    std::vector<glm::vec3> targets;
};

void flyToLocationBesideLocalDirections(benchmark::State& state)
{
    Fleet fleet;
    using Clock = std::chrono::steady_clock;
    double flySeconds = 0.0;
    double directionSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < fleet.units.size(); ++i)
        {
            fleet.units[i]->setControlActions(0, 0);
            fleet.units[i]->flyToLocation(fleet.targets[i], 10.0f);
        }
        const Clock::time_point flown = Clock::now();

        glm::vec3 sum(0.0f);
        for (size_t i = 0; i < fleet.crafts.size(); ++i)
        {
            const Entity& craft = *fleet.crafts[i];
            const Matrix& toLocal = craft.getInverseWorldMatrix();
            sum += toLocal.transformCoord(fleet.targets[i]) - toLocal.transformCoord(craft.getTranslation());
        }
        benchmark::DoNotOptimize(sum);
        const Clock::time_point directed = Clock::now();

        const double fly = std::chrono::duration<double>(flown - start).count();
        flySeconds += fly;
        directionSeconds += std::chrono::duration<double>(directed - flown).count();
        state.SetIterationTime(fly);
    }
    const double rounds = double(state.iterations());
    state.counters["fly_ns_per_craft"] = flySeconds / rounds / fleetSize * 1e9;
    state.counters["direction_ns_per_craft"] = directionSeconds / rounds / fleetSize * 1e9;
    state.counters["ratio"] = flySeconds / directionSeconds;
}
BENCHMARK(flyToLocationBesideLocalDirections)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::keepFreedMemory();
    registerSpatialComponents();
    registerShipSystemComponents();
    return bench::runBenchmarks(argc, argv);
}
