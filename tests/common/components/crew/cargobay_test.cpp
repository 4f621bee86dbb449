#include "common/components/crew/cargobay.h"

#include "common/components/systems/controlunit.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/blockstatistics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

TradingGood good(const char* name, float size, bool stolen = false)
{
    TradingGood result(name, std::string(name) + "s", "", "", 10.0f, size);
    result.stolen = stolen;
    return result;
}

struct Changes : cp::CargoBay::CallbackReceiver
{
    void onCargoChanged(cp::CargoBay&, const TradingGood& g, int32_t delta) override
    {
        log.push_back(g.name + " " + std::to_string(delta));
    }
    std::vector<std::string> log;
};

} // namespace

TEST(CargoBay, AddsWhatFitsAndKeepsOneEntryPerGood)
{
    cp::CargoBay bay;
    Changes changes;
    bay.registerCallbackReceiver(&changes);
    bay.setSpace(5.0f);
    EXPECT_EQ(bay.addCargo(good("Brick", 2.0f), 10), 2);
    EXPECT_EQ(bay.addCargo(good("Brick", 2.0f), 1), 0) << "one unit of volume is left";
    EXPECT_EQ(bay.addCargo(good("Sand", 1.0f), 3), 1);
    EXPECT_EQ(bay.getFreeSpace(), 0.0f);

    bay.setSpace(100.0f);
    EXPECT_EQ(bay.addCargo(good("Brick", 2.0f, true), 3), 3) << "the stolen twin is its own entry";
    EXPECT_EQ(bay.getCargos().size(), 3u);
    EXPECT_EQ(bay.getCargoAmount("Brick"), 5);
    EXPECT_EQ(bay.getCargoAmount(good("Brick", 2.0f)), 2);
    EXPECT_EQ(bay.findCargos("Brick").size(), 2u);
    EXPECT_THROW(bay.getCargo(good("Gold", 1.0f)), std::runtime_error);
    EXPECT_EQ(changes.log, (std::vector<std::string>{"Brick 2", "Sand 1", "Brick 3"}));
}

TEST(CargoBay, MakesNothingFromRequestsBelowOneAndTakesGoodsWithoutSize)
{
    cp::CargoBay bay;
    bay.setAtLeastOne(true);
    EXPECT_EQ(bay.addCargo(good("Air", 1.0f), 0), 0);
    EXPECT_EQ(bay.addCargo(good("Air", 1.0f), -4), 0);
    EXPECT_TRUE(bay.isEmpty());
    EXPECT_EQ(bay.addCargo(good("Crate", 1.0f), 5), 1) << "an empty bay takes one unit that does not fit";
    EXPECT_EQ(bay.addCargo(good("Box", 1.0f), 5), 0);

    cp::CargoBay other;
    other.setSpace(1.0f);
    other.addCargo(good("Crate", 1.0f), 1);
    other.addCargo(good("Nothing", 0.0f), 1000);
    EXPECT_EQ(other.getCargoAmount("Nothing"), 1000) << "goods without size always fit";

    // Moving rows of 0 units makes no goods.
    cp::CargoBay source;
    source.setSpace(10.0f);
    source.addCargo(good("Crate", 1.0f), 1);
    source.removeCargo(good("Crate", 1.0f), 1);
    cp::CargoBay target;
    target.setAtLeastOne(true);
    target.transferCargos(source);
    EXPECT_TRUE(target.isEmpty());
}

TEST(CargoBay, RemovesByGoodAndByNameInOrder)
{
    cp::CargoBay bay;
    bay.setSpace(100.0f);
    bay.addCargo(good("Ore", 1.0f), 4);
    bay.addCargo(good("Ore", 1.0f, true), 8);
    bay.removeCargo("Ore", 10);
    ASSERT_EQ(bay.getCargos().size(), 1u);
    EXPECT_EQ(bay.getCargos()[0].amount, 2);
    EXPECT_FLOAT_EQ(bay.getUsedSpace(), 2.0f);
    bay.removeCargo(good("Ore", 1.0f, true), 5);
    EXPECT_TRUE(bay.isEmpty());
    EXPECT_FLOAT_EQ(bay.getUsedSpace(), 0.0f);
}

TEST(CargoBay, DestroysAboutTheVolumeSpreadOverEntries)
{
    cp::CargoBay bay;
    bay.setSpace(100.0f);
    bay.addCargo(good("Small", 1.0f), 10);
    bay.addCargo(good("Large", 2.0f), 10);
    const auto destroyed = bay.destroyCargo(5.0f);
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].amount, 2);
    EXPECT_EQ(destroyed[1].amount, 2);
    EXPECT_FLOAT_EQ(bay.getUsedSpace(), 24.0f);
    EXPECT_TRUE(bay.destroyCargo(0.0f).empty());
}

TEST(CargoBay, SummaryAndClear)
{
    cp::CargoBay bay;
    bay.setSpace(100.0f);
    EXPECT_EQ(bay.getSummary(3, true), "");
    bay.addCargo(good("Brick", 1.0f), 3);
    bay.addCargo(good("Sand", 1.0f), 7);
    bay.addCargo(good("Gold", 1.0f, true), 3);
    EXPECT_EQ(bay.getSummary(2, true), "7 Sands, 3 Stolen Golds");
    EXPECT_EQ(bay.getSummary(0, false), "Sands");

    Changes changes;
    bay.registerCallbackReceiver(&changes);
    bay.clear();
    EXPECT_TRUE(bay.isEmpty());
    EXPECT_EQ(changes.log.size(), 3u);
    bay.clear();
    EXPECT_EQ(changes.log.size(), 3u);
}

TEST(CargoBay, StreamAndTableFormsRoundTrip)
{
    cp::CargoBay bay;
    bay.setSpace(50.0f);
    bay.setFixedSize(true);
    bay.setRule(cp::CargoBay::PickUpStolen, true);
    TradingGood tagged = good("Tea", 0.5f);
    tagged.tags = {"a", "", "b"};
    bay.addCargo(tagged, 6);
    bay.addCargo(good("Ore", 1.0f), 2);
    bay.removeCargo(good("Ore", 1.0f), 0);

    DataStream stream;
    bay.serialize(stream);
    cp::CargoBay copy;
    copy.deserialize(stream);
    EXPECT_EQ(copy.getCargos(), bay.getCargos());
    EXPECT_EQ(copy.getRules(), bay.getRules());
    EXPECT_FLOAT_EQ(copy.getUsedSpace(), 5.0f);

    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    bay.toDataTable(table, row, ut::uuid(3, 4));
    cp::CargoBay loaded;
    loaded.fromDataTable(table, row, ut::uuid(3, 4));
    EXPECT_EQ(loaded.getRules(), bay.getRules());
    EXPECT_TRUE(loaded.getFixedSize());
    ASSERT_EQ(loaded.getCargos().size(), 2u);
    EXPECT_EQ(loaded.getCargos()[0].good.tags, (std::vector<std::string>{"a", "b"}));

    DataStream hostile;
    hostile << 1.0f << uint64_t(0xFFFFFFFFFFFF) << false << false << uint32_t(0xFFFFFFFF);
    EXPECT_THROW(copy.deserialize(hostile), std::runtime_error);
    EXPECT_EQ(copy.getCargos(), bay.getCargos());

    DataStream rules;
    rules << 1.0f << uint64_t(0xFFFFFFFFFFFF) << false << false << uint32_t(0);
    copy.deserialize(rules);
    EXPECT_EQ(copy.getRules(), 0xFFFFu) << "sixteen rule bits are kept";
}

TEST(CargoBay, ReplaysEventsFromTheServer)
{
    cp::CargoBay server;
    server.setSpace(10.0f);
    cp::CargoBay client;
    client.setSpace(10.0f);
    DataStream added;
    added << uint32_t(1) << good("Tea", 1.0f) << int32_t(4);
    client.readUpdate(added);
    EXPECT_EQ(client.getCargoAmount("Tea"), 4);
    DataStream removed;
    removed << uint32_t(1) << good("Tea", 1.0f) << int32_t(-3);
    client.readUpdate(removed);
    EXPECT_EQ(client.getCargoAmount("Tea"), 1);
    DataStream rules;
    server.writeRulesUpdate(rules);
    client.setRule(cp::CargoBay::PickUpOre, false);
    client.readUpdate(rules);
    EXPECT_EQ(client.getRules(), 0x31u);
}

TEST(CargoBay, TakesOnlyRulesFromTheCraftsPilotOrOwner)
{
    Entity craft;
    static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type))->setFactionIndex(4);
    auto* bay = static_cast<cp::CargoBay*>(craft.addComponent(cp::CargoBay::Type));
    craft.initialize();

    auto rulesFrom = [&](uint32_t kind, int player) {
        DataStream update;
        update << kind;
        if (kind == 2)
            update << uint64_t(0x3F);
        else
            update << good("Gold", 1.0f) << int32_t(5);
        bay->readClientUpdate(update, player);
    };
    EXPECT_THROW(rulesFrom(2, 7), std::runtime_error) << "neither pilot nor owner";
    EXPECT_EQ(bay->getRules(), 0x31u);
    for (uint32_t kind : {1u, 7u, 0u})
        EXPECT_THROW(rulesFrom(kind, 4), std::runtime_error) << kind;
    EXPECT_TRUE(bay->isEmpty());
    rulesFrom(2, 4);
    EXPECT_EQ(bay->getRules(), 0x3Fu);
}

TEST(CargoBay, TakesRulesFromAPlayerSeatedInTheCraft)
{
    Entity craft;
    static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type))->setFactionIndex(4);
    auto* unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit::Type));
    auto* bay = static_cast<cp::CargoBay*>(craft.addComponent(cp::CargoBay::Type));
    craft.initialize();
    ASSERT_TRUE(unit->enterSeat(9));
    DataStream update;
    update << uint32_t(2) << uint64_t(0x02);
    bay->readClientUpdate(update, 9);
    EXPECT_EQ(bay->getRules(), 0x02u);
}

TEST(CrewCargoAndLootComponents, RefuseUpdatesFromClients)
{
    for (int type : {202, 217, 228, 400, 450, 451, 453, 454, 457, 225})
    {
        Entity entity;
        entity.addComponent(cp::Owner::Type);
        cp::BaseComponent* component = entity.addComponent(type);
        entity.initialize();
        DataStream update;
        update << uint32_t(2) << uint64_t(0x3F) << uint64_t(0) << uint64_t(0);
        EXPECT_THROW(component->readClientUpdate(update, 0), std::runtime_error) << type;
    }
}

TEST(CargoBay, FollowsThePlansCargoHoldUnlessFixed)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* bay = static_cast<cp::CargoBay*>(craft.addComponent(cp::CargoBay::Type));
    craft.initialize();
    BlockStatistics statistics;
    statistics.cargoHold = 40.0;
    plan->setStatistics(statistics);
    EXPECT_EQ(bay->getSpace(), 40.0f);
    EXPECT_EQ(bay->getPlanSpace(true), 40.0f);
    bay->setFixedSize(true);
    bay->setSpace(3.0f);
    statistics.cargoHold = 80.0;
    plan->setStatistics(statistics);
    EXPECT_EQ(bay->getSpace(), 3.0f);
}
