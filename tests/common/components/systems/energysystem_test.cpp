#include "common/components/systems/energysystem.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/energyevents.h"
#include "common/entity/entity.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace
{

// A consumer in the slot of a real consumer type, with the need, default and
// adjustability a test gives it.
class FakeConsumer : public cp::EnergyConsumer
{
public:
    FakeConsumer(int type, double need, int defaultPriority = 0, bool adjustable = true)
        : EnergyConsumer(nullptr, type, TypeToSlot(type)), need(need), defaultPriority(defaultPriority),
          adjustable(adjustable)
    {
    }

    double getRequiredEnergy() const override { return need; }
    std::string getDisplayName() const override { return "Fake"; }
    std::string getIconPath() const override { return "fake.png"; }
    int getDefaultPriority() const override { return defaultPriority; }
    bool isAdjustable() const override { return adjustable; }
    BaseComponent* clone() const override { return new FakeConsumer(*this); }

    double need;
    int defaultPriority;
    bool adjustable;
};

BlockPlan oneBlock()
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.5f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    return plan;
}

// A craft with a plan (empty unless given blocks), an energy system and the
// consumers, initialised and added to its scene.
struct Craft
{
    explicit Craft(const std::vector<FakeConsumer>& consumers, bool withBlock = false, float capacityBonus = 0.0f,
                   bool startFull = false)
    {
        auto* plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        if (withBlock)
            plan->setPlan(oneBlock());
        if (capacityBonus != 0.0f)
        {
            bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
            bonusKey = bonuses->addMultiplier(15, nullptr, capacityBonus);
        }
        system = static_cast<cp::EnergySystem*>(entity.addComponent(cp::EnergySystem::Type));
        system->setStartFull(startFull);
        for (const FakeConsumer& consumer : consumers)
            entity.addComponent(consumer);
        scene.addEntity(entity);
        entity.initialize();
        entity.onAddedToScene();
    }
    ~Craft() { scene.removeEntity(entity); }

    FakeConsumer& consumer(int type) { return static_cast<FakeConsumer&>(*entity.findComponent(type)); }

    test::FakeScene scene;
    Entity entity;
    cp::EnergySystem* system = nullptr;
    cp::StatsBonuses* bonuses = nullptr;
    int bonusKey = 0;
};

TEST(EnergySystem, WithoutConsumersOnlyTheChargeRateFillsTheStoreAndTheRestIsOfferedAgain)
{
    Craft craft({});
    cp::EnergySystem& system = *craft.system;
    EXPECT_NEAR(system.getChargeRate(), 1.0 / 30.0, 1e-12);
    system.setProductionRate(10.0);
    system.setCapacity(100.0);

    struct Step
    {
        double energy, surplus;
    };
    const Step steps[] = {{10.0 / 3.0, 20.0 / 3.0}, {20.0 / 3.0, 10.0}, {10.0, 10.0}, {40.0 / 3.0, 10.0}};
    for (const Step& step : steps)
    {
        system.update(1.0f);
        EXPECT_NEAR(system.getEnergy(), step.energy, 1e-9);
        EXPECT_NEAR(system.getSurplus(), step.surplus, 1e-9);
    }
    for (int i = 0; i < 40; ++i)
        system.update(1.0f);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 100.0);
    EXPECT_LE(system.getSurplus(), 10.0);
}

TEST(EnergySystem, ServesBucketsFromTheHighestPriorityDownAndSharesAFactorWithinOne)
{
    FakeConsumer disabled(302, 20.0, 5);
    disabled.setEnabled(false);
    Craft craft({FakeConsumer(303, 30.0, 5), disabled, FakeConsumer(304, 40.0, 2), FakeConsumer(305, 40.0, 2),
                 FakeConsumer(301, 0.0, 1)});
    cp::EnergySystem& system = *craft.system;
    system.setProductionRate(0.0);
    system.setCapacity(100.0);
    system.setEnergy(50.0);
    EXPECT_DOUBLE_EQ(system.getTotalRequiredEnergy(), 110.0);

    system.update(1.0f);
    struct Expected
    {
        int type;
        float factor;
    };
    const Expected expected[] = {{303, 1.0f}, {302, 0.0f}, {304, 0.25f}, {305, 0.25f}, {301, 1.0f}};
    for (const Expected& e : expected)
        EXPECT_FLOAT_EQ(craft.consumer(e.type).getEnergyFactor(), e.factor) << e.type;
    EXPECT_EQ(system.getEnergy(), 0.0);
}

TEST(EnergySystem, LeavesShipSystemsOutOfTheTotalOnlyWhenAsked)
{
    Craft craft({FakeConsumer(208, 7.0, 10000000, false), FakeConsumer(303, 3.0, 2)});
    EXPECT_DOUBLE_EQ(craft.system->getTotalRequiredEnergy(true), 10.0);
    EXPECT_DOUBLE_EQ(craft.system->getTotalRequiredEnergy(false), 3.0);
    EXPECT_EQ(craft.system->getConsumers().size(), 2u);
}

TEST(EnergySystem, TakesConsumersOnUnderTheirEffectivePriorityAndFollowsTheirChanges)
{
    FakeConsumer shipSystem(208, 1.0, 10000000, false);
    shipSystem.setPriority(5);
    Craft craft({shipSystem, FakeConsumer(303, 1.0, 2)});
    cp::EnergySystem& system = *craft.system;
    auto bucketOf = [&system](const cp::EnergyConsumer& consumer) {
        std::vector<int> found;
        for (const auto& [priority, bucket] : system.getPriorityBuckets())
            if (bucket.count(const_cast<cp::EnergyConsumer*>(&consumer)))
                found.push_back(priority);
        return found;
    };
    EXPECT_EQ(bucketOf(craft.consumer(208)), std::vector<int>{10000000});
    EXPECT_EQ(bucketOf(craft.consumer(303)), std::vector<int>{2});

    test::MarkRecorder recorder;
    craft.consumer(303).setPriority(-1);
    EXPECT_EQ(bucketOf(craft.consumer(303)), std::vector<int>{-1});
    EXPECT_EQ(system.getPriorityBuckets().rbegin()->first, -1); // served last
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].component, &system);
    EXPECT_EQ(recorder.events[0].mode, 1);
    EXPECT_EQ(recorder.events[0].bytes(),
              (std::vector<uint8_t>{1, 0x2F, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})); // kind 1, type 303, -1
}

TEST(EnergySystem, ReadsEnergyAndPriorityEventsAndIgnoresWhatItCannotApply)
{
    Craft craft({FakeConsumer(303, 1.0, 2)});
    cp::EnergySystem& system = *craft.system;
    system.setCapacity(100.0);

    DataStream energy;
    cp::detail::UpdateMessage(42.5).serialize(energy);
    system.readUpdate(energy);
    EXPECT_EQ(system.getEnergy(), 42.5);

    DataStream priority;
    cp::detail::SetPriorityMessage(303, 9).serialize(priority);
    system.readUpdate(priority);
    EXPECT_EQ(craft.consumer(303).getRawPriority(), 9);
    EXPECT_EQ(system.getPriorityBuckets().at(9).count(&craft.consumer(303)), 1u);

    // Types that are unknown, absent or no consumer, and unknown kinds, change nothing.
    for (int type : {123456, 305, cp::Plan::Type})
    {
        DataStream stream;
        cp::detail::SetPriorityMessage(type, 4).serialize(stream);
        EXPECT_NO_THROW(system.readUpdate(stream)) << type;
    }
    DataStream unknownKind;
    unknownKind << uint8_t(7) << 1.0;
    system.readUpdate(unknownKind);
    EXPECT_EQ(unknownKind.getReadPosition(), 0);
    EXPECT_EQ(system.getEnergy(), 42.5);
    EXPECT_EQ(craft.consumer(303).getRawPriority(), 9);

    // A stored energy that is not a number is refused.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        DataStream update;
        cp::detail::UpdateMessage(bad).serialize(update);
        EXPECT_THROW(system.readUpdate(update), std::runtime_error);
        DataStream full;
        full << bad;
        EXPECT_THROW(system.deserialize(full), std::runtime_error);
        EXPECT_EQ(system.getEnergy(), 42.5);
    }
}

TEST(EnergySystem, StartsFullAtTheBonusedPlanCapacityAndFollowsBonusChanges)
{
    Craft craft({}, true, 2.0f, true);
    cp::EnergySystem& system = *craft.system;
    const double plain = system.getPlanCapacity(false);
    EXPECT_GT(plain, 0.0);
    EXPECT_DOUBLE_EQ(system.getPlanCapacity(true), double(float(plain) * 2.0f));
    EXPECT_DOUBLE_EQ(system.getCapacity(), system.getPlanCapacity(true));
    EXPECT_DOUBLE_EQ(system.getEnergy(), system.getCapacity());
    EXPECT_GT(system.getProductionRate(), 0.0);
    EXPECT_DOUBLE_EQ(system.getProductionRate(), system.getPlanProductionRate(true));
    EXPECT_DOUBLE_EQ(system.getChargeRate(), double(1.0f / 30.0f));

    // Losing the bonus lowers the capacity and the store with it, never raises the store.
    craft.bonuses->removeBonus(craft.bonusKey);
    EXPECT_DOUBLE_EQ(system.getCapacity(), plain);
    EXPECT_DOUBLE_EQ(system.getEnergy(), plain);

    // The clone keeps the values but never starts full.
    std::unique_ptr<cp::BaseComponent> copy(system.clone());
    const auto& clone = static_cast<const cp::EnergySystem&>(*copy);
    EXPECT_EQ(clone.getCapacity(), plain);
    EXPECT_EQ(clone.getEnergy(), plain);
    EXPECT_FALSE(clone.getStartFull());
    EXPECT_TRUE(clone.getConsumers().empty());
}

TEST(EnergySystem, ShipsStationsAndDronesStartFull)
{
    struct Case
    {
        DescriptorKind kind;
        bool full;
    };
    const Case cases[] = {{DescriptorKind::ship, true},
                          {DescriptorKind::station, true},
                          {DescriptorKind::drone, true},
                          {DescriptorKind::fighter, false},
                          {DescriptorKind::plain, false}};
    for (const Case& c : cases)
    {
        cp::EnergySystem system(nullptr);
        system.prepareForKind(c.kind);
        EXPECT_EQ(system.getStartFull(), c.full) << int(c.kind);
    }
}

TEST(EnergySystem, StoreOperationsKeepItBetweenZeroAndTheCapacity)
{
    Craft craft({});
    cp::EnergySystem& system = *craft.system;
    // A frame whose production finds no room leaves it all as surplus.
    system.setProductionRate(3.0);
    system.update(1.0f);
    EXPECT_DOUBLE_EQ(system.getSurplus(), 3.0);

    system.setCapacity(100.0);
    system.setEnergy(10.0);
    system.removeEnergy(5.0);
    EXPECT_DOUBLE_EQ(system.getSurplus(), 0.0);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 8.0);
    EXPECT_DOUBLE_EQ(system.getAvailableEnergy(), 8.0);

    system.addEnergy(500.0);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 100.0);
    system.removeEnergy(500.0);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 0.0);
    system.setEnergy(70.0);
    system.setCapacity(40.0);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 40.0);
    system.setEnergy(-3.0);
    EXPECT_DOUBLE_EQ(system.getEnergy(), 0.0);

    // Values that are not finite would poison the store for good.
    system.setEnergy(20.0);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
    {
        EXPECT_THROW(system.addEnergy(bad), std::invalid_argument);
        EXPECT_THROW(system.removeEnergy(bad), std::invalid_argument);
        EXPECT_THROW(system.setEnergy(bad), std::invalid_argument);
        EXPECT_THROW(system.setCapacity(bad), std::invalid_argument);
        EXPECT_THROW(system.setProductionRate(bad), std::invalid_argument);
    }
    EXPECT_DOUBLE_EQ(system.getEnergy(), 20.0);
    EXPECT_DOUBLE_EQ(system.getCapacity(), 40.0);
    EXPECT_DOUBLE_EQ(system.getProductionRate(), 3.0);
}

TEST(EnergySystem, NegativeProductionSuppliesNothingRatherThanANegativeShare)
{
    Craft craft({FakeConsumer(303, 5.0, 2)});
    craft.system->setCapacity(100.0);
    craft.system->setProductionRate(-10.0);
    craft.system->update(1.0f);
    EXPECT_EQ(craft.consumer(303).getEnergyFactor(), 0.0f);
    EXPECT_EQ(craft.system->getEnergy(), 0.0);
}

TEST(EnergySystem, FormsCarryOnlyTheStoredEnergy)
{
    Craft craft({});
    cp::EnergySystem& system = *craft.system;
    system.setCapacity(100.0);
    system.setEnergy(12.5);

    DataStream stream;
    system.serialize(stream);
    EXPECT_EQ(stream.size(), 8u);
    DataStream update;
    system.writeUpdate(update);
    EXPECT_EQ(update.size(), 9u);

    DataTable table(nullptr);
    system.toDataTable(table, table.newRow(), ut::uuid());
    EXPECT_EQ(table.getColumnNames(), std::set<std::string>{"energy"});
    cp::EnergySystem loaded(nullptr);
    loaded.fromDataTable(table, table.getRow(0u), ut::uuid());
    EXPECT_EQ(loaded.getEnergy(), 12.5);

    DataTable empty(nullptr);
    loaded.fromDataTable(empty, empty.newRow(), ut::uuid());
    EXPECT_EQ(loaded.getEnergy(), 0.0);

    DataTable wrong(nullptr);
    const DataRow wrongRow = wrong.newRow();
    wrongRow.set<float>("energy", 3.0f);
    EXPECT_THROW(loaded.fromDataTable(wrong, wrongRow, ut::uuid()), std::bad_cast);
}

TEST(EnergySystem, NeedsAPlanAndRunsInTheScenesUpdate)
{
    Entity bare;
    bare.addComponent(cp::EnergySystem::Type);
    try
    {
        bare.initialize();
        FAIL() << "no plan";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component Plan not found");
    }

    Craft craft({FakeConsumer(303, 0.0, 2)});
    EXPECT_EQ(craft.scene.updated.count(craft.system), 1u);
    craft.scene.runUpdatePass(1.0f);
    EXPECT_EQ(craft.consumer(303).getEnergyFactor(), 1.0f);
}

} // namespace
