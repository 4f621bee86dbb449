#include "common/entity/descriptorkinds.h"

#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{

using test::Probe;

std::vector<int> typesOf(const EntityDescriptor& descriptor)
{
    std::vector<int> types;
    for (cp::BaseComponent* component : descriptor.getComponents())
        types.push_back(component->getType());
    return types;
}

bool holds(const EntityDescriptor& descriptor, int type)
{
    return descriptor.findComponent(type) != nullptr;
}

struct Kind
{
    const char* name;
    std::function<std::unique_ptr<EntityDescriptor>()> make;
    DescriptorKind kind;
    std::size_t count;
    int entityType;
};

template <class D>
std::function<std::unique_ptr<EntityDescriptor>()> maker()
{
    return [] { return std::make_unique<D>(); };
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"ship", maker<ShipDescriptor>(), DescriptorKind::ship, 47, 1},
        {"station", maker<StationDescriptor>(), DescriptorKind::station, 42, 3},
        {"drone", maker<DroneDescriptor>(), DescriptorKind::drone, 33, 2},
        {"turret", maker<TurretDescriptor>(), DescriptorKind::turret, 11, 4},
        {"fighter", maker<FighterDescriptor>(), DescriptorKind::fighter, 25, 10},
        {"torpedo", maker<TorpedoDescriptor>(), DescriptorKind::torpedo, 18, 11},
        {"asteroid", maker<AsteroidDescriptor>(), DescriptorKind::asteroid, 13, 5},
        {"wreckage", maker<WreckageDescriptor>(), DescriptorKind::wreckage, 17, 6},
        {"wormhole", maker<WormHoleDescriptor>(), DescriptorKind::wormHole, 4, 9},
        {"cargo loot", maker<CargoLootDescriptor>(), DescriptorKind::cargoLoot, 6, 8},
        {"crew loot", maker<CrewLootDescriptor>(), DescriptorKind::crewLoot, 6, 8},
        {"money loot", maker<MoneyLootDescriptor>(), DescriptorKind::moneyLoot, 6, 8},
        {"resource loot", maker<ResourceLootDescriptor>(), DescriptorKind::resourceLoot, 6, 8},
        {"turret loot", maker<TurretLootDescriptor>(), DescriptorKind::turretLoot, 6, 8},
        {"system upgrade loot", maker<SystemUpgradeLootDescriptor>(), DescriptorKind::systemUpgradeLoot, 6, 8},
    };
    return all;
}

class DescriptorKindsTest : public testing::Test
{
protected:
    test::ProbeRegistry probes;
};

TEST_F(DescriptorKindsTest, EachKindHoldsItsSharedSetWithItsEntityType)
{
    for (const Kind& kind : kinds())
    {
        const std::unique_ptr<EntityDescriptor> descriptor = kind.make();
        EXPECT_EQ(descriptor->getComponents().size(), kind.count) << kind.name;
        EXPECT_TRUE(descriptor->index.isNil()) << kind.name;
        for (const int type : {1, 2, 11})
            EXPECT_TRUE(holds(*descriptor, type)) << kind.name << " " << type;
        EXPECT_FALSE(holds(*descriptor, 10)) << kind.name;
        EXPECT_EQ(descriptor->getComponent<Probe<1>>()->value, kind.entityType) << kind.name;
        EXPECT_EQ(entityTypeOfKind(kind.kind), kind.entityType) << kind.name;

        const std::span<const int> listed = kindComponentTypes(kind.kind);
        std::vector<int> sorted(listed.begin(), listed.end());
        std::sort(sorted.begin(), sorted.end(), [](int a, int b) { return TypeToSlot(a) < TypeToSlot(b); });
        EXPECT_EQ(typesOf(*descriptor), sorted) << kind.name;
        for (cp::BaseComponent* component : descriptor->getComponents())
        {
            EXPECT_EQ(component->getEntity(), nullptr);
            EXPECT_EQ(static_cast<test::ProbeComponent*>(component)->preparedKind, kind.kind) << kind.name;
        }
    }
}

TEST_F(DescriptorKindsTest, KindsDifferWhereTheirEntitiesDo)
{
    const StationDescriptor station;
    const ShipDescriptor ship;
    EXPECT_TRUE(holds(station, 209));
    EXPECT_FALSE(holds(ship, 209));
    for (const int type : {304, 221, 309, 303, 310, 305})
    {
        EXPECT_FALSE(holds(station, type)) << type;
        EXPECT_TRUE(holds(ship, type)) << type;
    }
    for (const EntityDescriptor& flying : {static_cast<const EntityDescriptor&>(FighterDescriptor()),
                                           static_cast<const EntityDescriptor&>(TorpedoDescriptor())})
    {
        EXPECT_TRUE(holds(flying, 210));
        EXPECT_FALSE(holds(flying, 8));
    }
    const TurretDescriptor turret;
    EXPECT_FALSE(holds(turret, 210));
    EXPECT_FALSE(holds(turret, 8));
    EXPECT_FALSE(holds(turret, 3));

    std::set<std::vector<int>> lootSetsWithoutFifth;
    std::set<int> fifth;
    for (DescriptorKind kind : {DescriptorKind::cargoLoot, DescriptorKind::crewLoot, DescriptorKind::moneyLoot,
                                DescriptorKind::resourceLoot, DescriptorKind::turretLoot,
                                DescriptorKind::systemUpgradeLoot})
    {
        std::vector<int> types(kindComponentTypes(kind).begin(), kindComponentTypes(kind).end());
        fifth.insert(types.at(4));
        types.erase(types.begin() + 4);
        lootSetsWithoutFifth.insert(types);
    }
    EXPECT_EQ(lootSetsWithoutFifth.size(), 1u);
    EXPECT_EQ(fifth, (std::set<int>{451, 453, 454, 455, 456, 457}));
}

TEST_F(DescriptorKindsTest, RunsTheHooksAsItsKindAndKeepsTheSharedClasses)
{
    test::ClientLikeHooks client;
    const ShipDescriptor ship;
    EXPECT_EQ(client.hookCalls, (std::vector<std::string>{"kind 1", "program", "complete"}));
    // The ship's kind hook adds the client's scripts; its control unit stays
    // the shared class although the client has its own.
    EXPECT_NE(dynamic_cast<test::ClientScripts*>(ship.findComponent(10)), nullptr);
    const auto* probe = ship.findComponent(207);
    EXPECT_EQ(typeid(*probe), typeid(Probe<207>));
    EXPECT_EQ(ship.getComponents().size(), 48u);

    client.hookCalls.clear();
    const TurretDescriptor turret;
    EXPECT_EQ(client.hookCalls, (std::vector<std::string>{"kind 4", "program", "complete"}));
    EXPECT_TRUE(holds(turret, 10001));
    EXPECT_FALSE(holds(turret, 10));

    // A copy handled as a plain descriptor runs the plain kind hook.
    client.hookCalls.clear();
    EntityDescriptor plain(ship);
    plain.addKindProgramComponents();
    EXPECT_EQ(client.hookCalls, (std::vector<std::string>{"kind 0"}));
}

TEST_F(DescriptorKindsTest, AMissingClassFailsWithoutLeaking)
{
    ComponentRegistry partial;
    ComponentRegistry* previous = ComponentRegistry::install(&partial);
    registerComponentType<Probe<1>>();
    registerComponentType<Probe<2>>();
    const int live = test::liveProbes();
    try
    {
        WormHoleDescriptor wormHole;
        ADD_FAILURE();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "component type 600 (WormHole) is not registered");
    }
    EXPECT_EQ(test::liveProbes(), live);
    ComponentRegistry::install(previous);
}

} // namespace
