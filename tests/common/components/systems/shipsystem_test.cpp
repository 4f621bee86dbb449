#include "common/components/systems/shipsystem.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/simplescriptvalues.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"
#include "common/world/items/systemupgradetemplate.h"
#include "tests/common/components/fakescripthost.h"
#include "tests/common/components/markrecorder.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using test::FakeScript;
const std::string conduitPath = "data/scripts/systems/energyconduit.lua";
const std::string boosterPath = "data/scripts/systems/sensorbooster.lua";

// The rarity's value, as the upgrade scripts read it.
int rarityOf(const std::vector<LuaValueEx>& arguments)
{
    return arguments.at(1).toInt();
}

// Each argument's type and printed value.
std::vector<std::string> typed(const std::vector<LuaValueEx>& arguments)
{
    std::vector<std::string> result;
    for (const LuaValueEx& argument : arguments)
        result.push_back(std::string(argument.typeName()) + " " + argument.toPrintString());
    return result;
}

// Fakes that answer as the data folder's two upgrade scripts do: the conduit
// a fixed need from the rarity, the booster one that also follows the flag.
void addUpgradeScripts(test::FakeScriptFactory& factory)
{
    factory.scripts[conduitPath] = [] {
        auto script = std::make_unique<FakeScript>();
        script->variables["FixedEnergyRequirement"] = LuaValueEx(true);
        script->functions["initialize"] = [](const auto&) { return std::vector<LuaValueEx>{}; };
        script->functions["getEnergy"] = [](const auto& arguments) {
            return std::vector<LuaValueEx>{LuaValueEx((rarityOf(arguments) + 2) * 1'000'000.0)};
        };
        return script;
    };
    factory.scripts[boosterPath] = [] {
        auto script = std::make_unique<FakeScript>();
        script->functions["initialize"] = [](const auto&) { return std::vector<LuaValueEx>{}; };
        script->functions["getEnergy"] = [](const auto& arguments) {
            const double need = (rarityOf(arguments) + 2) * 500'000.0;
            return std::vector<LuaValueEx>{LuaValueEx(arguments.at(2).toBool() ? need * 1.5 : need)};
        };
        return script;
    };
}

const SystemUpgradeTemplate conduit("energyconduit.lua", Rarity(RarityType::Rare), Seed(0x0000000500000003));
const SystemUpgradeTemplate booster("sensorbooster", Rarity(RarityType::Common), Seed(7));

struct Recorder : cp::ShipSystem::CallbackReceiver
{
    void onSlotsChanged(cp::ShipSystem& system) override { calls.push_back("slots " + std::to_string(system.getInstalledCount())); }
    void onUpgradeUninstalled(cp::ShipSystem&, const SystemUpgradeTemplate& u) override { add("uninstalled", u); }
    void onUpgradeDropped(cp::ShipSystem&, const SystemUpgradeTemplate& u) override { add("dropped", u); }
    void onUpgradeReturned(cp::ShipSystem&, const SystemUpgradeTemplate& u) override { add("returned", u); }
    void onUpgradeStored(cp::ShipSystem&, const SystemUpgradeTemplate& u) override { add("stored", u); }
    void add(const char* what, const SystemUpgradeTemplate& upgrade) { calls.push_back(what + (" " + upgrade.script)); }
    std::vector<std::string> calls;
};

// A craft with a plan, the scripts' double and upgrade slots.
struct Craft
{
    explicit Craft(unsigned slotCount = 4, bool running = true)
    {
        addUpgradeScripts(factory);
        BlockPlan hull;
        hull.addBlock(glm::vec3(0.0f), glm::vec3(2.0f), -1, 0, Color(), Material(0), Matrix(), 1);
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        plan->setPlan(hull);
        host = static_cast<test::FakeScriptHost*>(entity.addComponent(test::FakeScriptHost(factory, running)));
        system = static_cast<cp::ShipSystem*>(entity.addComponent(cp::ShipSystem::Type));
        entity.initialize();
        system->registerCallbackReceiver(&recorder);
        system->setNumSlots(slotCount, false);
        recorder.calls.clear();
    }

    FakeScript* scriptOf(unsigned slot) const { return host->script(system->getSlots().at(slot)->scriptIndex); }

    test::FakeScriptFactory factory;
    Entity entity;
    cp::Plan* plan = nullptr;
    test::FakeScriptHost* host = nullptr;
    cp::ShipSystem* system = nullptr;
    Recorder recorder;
};

} // namespace

TEST(ShipSystem, SlotsFollowThePlanVolumeAndTheBuildingFlag)
{
    const struct
    {
        double volume;
        unsigned slots;
    } cases[] = {{0.0, 1}, {50.9, 1}, {51.0, 2}, {319.9, 3}, {148370.9, 14}, {148371.0, 15}, {1e12, 15}};
    for (const auto& c : cases)
    {
        Craft craft(0);
        cp::PlanStatsWorkPacket work(craft.plan->getPlan(), true, false);
        auto statistics = std::make_shared<BlockStatistics>();
        statistics->volume = c.volume;
        statistics->energyDrains[54] = 250.0;
        work.statistics = statistics;
        craft.system->onPlanStatisticsReady(*craft.plan, work);
        EXPECT_EQ(craft.system->getNumSlots(), c.slots) << c.volume;
        EXPECT_EQ(craft.system->getBaseEnergy(), 250.0);
    }

    // A change by building drops what no longer fits; other changes return it.
    for (bool byBuilding : {true, false})
    {
        Craft craft(2);
        craft.system->setUpgrade(conduit, 1, false);
        cp::PlanStatsWorkPacket work(craft.plan->getPlan(), true, byBuilding);
        work.statistics = std::make_shared<BlockStatistics>();
        craft.system->onPlanStatisticsReady(*craft.plan, work);
        EXPECT_EQ(craft.recorder.calls.at(1), byBuilding ? "dropped energyconduit.lua" : "returned energyconduit.lua");
    }

    Craft empty(3);
    empty.plan->clear();
    EXPECT_EQ(empty.system->getNumSlots(), 0u) << "an empty plan has no slots";

    EXPECT_EQ(cp::ShipSystem::getVolumeForSlot(3), 320);
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(cp::ShipSystem::getVolumeForSlot(15), 148371);
    EXPECT_NE(errors.text().find("only 15 slots are allowed"), std::string::npos);
}

TEST(ShipSystem, InstallsThroughTheScriptsAndRunsInitialize)
{
    test::MarkRecorder hooks;
    Craft craft;
    ASSERT_TRUE(craft.system->setUpgrade(conduit, 1, true));
    const auto& slot = *craft.system->getSlots().at(1);
    EXPECT_EQ(craft.host->names.at(slot.scriptIndex), "energyconduit.lua");
    EXPECT_TRUE(craft.host->started.at(slot.scriptIndex));
    EXPECT_EQ(craft.factory.requested, (std::vector<std::string>{conduitPath}));

    FakeScript* script = craft.scriptOf(1);
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].function, "initialize");
    EXPECT_EQ(typed(script->calls[0].arguments), (std::vector<std::string>{"int 6", "int 2", "bool 1"}));
    EXPECT_EQ(*craft.system->getUpgrade(1), conduit);
    EXPECT_TRUE(craft.system->isPermanent(1));
    EXPECT_EQ(craft.system->getInstalledCount(), 1);
    EXPECT_EQ(craft.recorder.calls, (std::vector<std::string>{"slots 1"}));
    EXPECT_EQ(hooks.marks.back(), std::make_pair(static_cast<const cp::BaseComponent*>(craft.system), true));

    // Before the scripts run only the name is recorded.
    Craft waiting(2, false);
    ASSERT_TRUE(waiting.system->setUpgrade(booster, 0, false));
    EXPECT_TRUE(waiting.host->loaded.empty());
    EXPECT_EQ(waiting.host->names.size(), 1u);
}

TEST(ShipSystem, RefusedInstallationsChangeNothing)
{
    Craft craft(2);
    craft.system->setUpgrade(booster, 0, false);
    craft.recorder.calls.clear();
    const struct
    {
        const char* what;
        SystemUpgradeTemplate upgrade;
        unsigned slot;
        const char* log;
    } cases[] = {
        {"beyond the slots", conduit, 2, "only 2 slots available, slot: 2"},
        {"occupied", conduit, 0, "upgrade slot 0 is occupied"},
        {"leaving the script folders", SystemUpgradeTemplate("../../secret.lua", Rarity(), Seed(1)), 1,
         "Refusing unsafe entity script name"},
        {"absolute", SystemUpgradeTemplate("/etc/passwd", Rarity(), Seed(1)), 1, "Refusing unsafe"},
    };
    for (const auto& c : cases)
    {
        test::LogCapture errors(test::LogCapture::error);
        EXPECT_FALSE(craft.system->setUpgrade(c.upgrade, c.slot, false)) << c.what;
        EXPECT_NE(errors.text().find(c.log), std::string::npos) << c.what << ": " << errors.text();
    }
    EXPECT_EQ(craft.host->names.size(), 1u);
    EXPECT_EQ(craft.system->getInstalledCount(), 1);
    EXPECT_TRUE(craft.recorder.calls.empty());

    craft.host->forcedIndex = craft.system->getSlots()[0]->scriptIndex;
    EXPECT_THROW(craft.system->setUpgrade(conduit, 1, false), std::invalid_argument);
    EXPECT_EQ(craft.system->getUpgrade(1), nullptr);
}

TEST(ShipSystem, AddUpgradeWithoutAFreeSlotAnswersMinusOne)
{
    Craft craft(2);
    EXPECT_EQ(craft.system->addUpgrade(conduit, false), 0);
    EXPECT_EQ(craft.system->addUpgrade(booster, true), 1);
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(craft.system->addUpgrade(conduit, false), -1);
    EXPECT_NE(errors.text().find("ship system has no empty upgrade slot"), std::string::npos);
    EXPECT_EQ(craft.system->addUpgrade(SystemUpgradeTemplate("../x", Rarity(), Seed(0)), false), -1);
    EXPECT_EQ(Craft(0).system->addUpgrade(conduit, false), -1);
}

TEST(ShipSystem, RemovalEmptiesTheSlotOnceWithOrWithoutRunningScripts)
{
    for (bool running : {true, false})
    {
        Craft craft(2, running);
        craft.system->setUpgrade(conduit, 1, true);
        craft.recorder.calls.clear();

        craft.system->removeUpgrade(1);
        craft.system->removeUpgrade(1);
        EXPECT_EQ(craft.system->getUpgrade(1), nullptr) << running;
        EXPECT_EQ(craft.system->getInstalledCount(), 0) << running;
        EXPECT_TRUE(craft.host->names.empty()) << running;
        EXPECT_EQ(craft.host->removals, running ? 1 : 0);
        EXPECT_EQ(craft.recorder.calls,
                  (std::vector<std::string>{"returned energyconduit.lua", "uninstalled energyconduit.lua", "slots 0"}))
            << "a permanent upgrade comes out too, and only once; running " << running;
    }

    // A script that leaves the entity by other means takes its upgrade along.
    Craft craft(2);
    craft.system->setUpgrade(booster, 0, false);
    craft.system->setUpgrade(conduit, 1, false);
    craft.recorder.calls.clear();
    craft.host->removeScript(craft.system->getSlots()[0]->scriptIndex);
    EXPECT_EQ(craft.system->getUpgrade(0), nullptr);
    EXPECT_EQ(*craft.system->getUpgrade(1), conduit);
    EXPECT_EQ(craft.recorder.calls, (std::vector<std::string>{"uninstalled sensorbooster", "slots 1"}));
}

TEST(ShipSystem, VanishingSlotsStoreDropOrReturnAndStoredUpgradesComeBack)
{
    Craft craft(4);
    craft.system->setUpgrade(conduit, 3, true);
    craft.system->setUpgrade(booster, 2, false);
    craft.recorder.calls.clear();

    craft.system->setNumSlots(2, true);
    EXPECT_EQ(craft.system->getNumSlots(), 2u);
    EXPECT_EQ(*craft.system->getUpgrade(3), conduit) << "waits among the remaining";
    EXPECT_TRUE(craft.system->isPermanent(3));
    EXPECT_EQ(craft.system->getUpgrade(2), nullptr);
    EXPECT_EQ(craft.recorder.calls,
              (std::vector<std::string>{"dropped sensorbooster", "uninstalled sensorbooster", "slots 1",
                                        "stored energyconduit.lua", "uninstalled energyconduit.lua", "slots 0",
                                        "slots 0"}));

    craft.system->setNumSlots(4, false);
    EXPECT_EQ(*craft.system->getUpgrade(3), conduit);
    EXPECT_TRUE(craft.system->getSlots()[3] && craft.system->getSlots()[3]->permanent);
    EXPECT_EQ(craft.scriptOf(3)->callsOf("initialize"), 1);

    craft.system->setUpgrade(booster, 0, false);
    craft.recorder.calls.clear();
    craft.system->setNumSlots(0, false);
    EXPECT_EQ(craft.recorder.calls.front(), "returned sensorbooster") << "returned when nothing drops it";

    craft.system->clear();
    EXPECT_EQ(craft.system->getUpgrade(3), nullptr) << "clear takes the remaining out too";
    EXPECT_EQ(craft.recorder.calls.back(), "returned energyconduit.lua");

    EXPECT_EQ(Craft(0).system->getNumSlots(), 0u);
    Craft huge(0);
    test::LogCapture errors(test::LogCapture::error);
    huge.system->setNumSlots(std::numeric_limits<unsigned>::max(), false);
    EXPECT_EQ(huge.system->getNumSlots(), cp::ShipSystem::maxSlots);
}

TEST(ShipSystem, SwapLeavesPermanentUpgradesInPlace)
{
    Craft craft(3);
    craft.system->setUpgrade(conduit, 0, true);
    craft.system->setUpgrade(booster, 1, false);
    craft.system->swap(0, 2);
    EXPECT_EQ(*craft.system->getUpgrade(0), conduit);
    craft.system->swap(1, 2);
    EXPECT_EQ(craft.system->getUpgrade(1), nullptr);
    EXPECT_EQ(*craft.system->getUpgrade(2), booster);
    test::LogCapture errors(test::LogCapture::error);
    craft.system->swap(1, 7);
    EXPECT_NE(errors.text().find("only 3 slots available, slot: 7"), std::string::npos);
}

TEST(ShipSystem, AsksFixedNeedsOnceAndOthersOnEveryQuery)
{
    Craft craft;
    craft.system->setUpgrade(conduit, 0, false); // rare: 4 MW, fixed
    craft.system->setUpgrade(booster, 1, true);  // common, permanent: 1.5 MW, asked always
    for (int query = 0; query < 3; ++query)
        EXPECT_EQ(craft.system->getRequiredEnergy(), 4'000'000.0 + 1'500'000.0);
    EXPECT_EQ(craft.scriptOf(0)->callsOf("getEnergy"), 1);
    EXPECT_EQ(craft.scriptOf(1)->callsOf("getEnergy"), 3);

    craft.scriptOf(1)->status = lua::ICallableScript::Status::Terminated;
    EXPECT_EQ(craft.system->getRequiredEnergy(), 4'000'000.0) << "a terminated script needs nothing";
}

TEST(ShipSystem, GetEnergyWithoutANumberCountsZeroAndIsLoggedOncePerScript)
{
    Craft craft;
    craft.factory.scripts[boosterPath] = [] {
        auto script = std::make_unique<FakeScript>();
        script->functions["getEnergy"] = [](const auto&) { return std::vector<LuaValueEx>{LuaValueEx("lots")}; };
        return script;
    };
    // No such file: the double loads the name's first candidate.
    craft.factory.scripts["data/scripts/entity/silent.lua"] = [] {
        auto script = std::make_unique<FakeScript>();
        script->functions["getEnergy"] = [](const auto&) { return std::vector<LuaValueEx>{}; };
        return script;
    };
    craft.system->setUpgrade(booster, 0, false);
    craft.system->setUpgrade(SystemUpgradeTemplate("silent.lua", Rarity(), Seed(0)), 1, false);
    craft.system->setUpgrade(SystemUpgradeTemplate("missing.lua", Rarity(), Seed(0)), 2, false);

    test::LogCapture errors(test::LogCapture::error);
    for (int query = 0; query < 4; ++query)
        EXPECT_EQ(craft.system->getRequiredEnergy(), 0.0);
    EXPECT_EQ(craft.scriptOf(0)->callsOf("getEnergy"), 4);
    const std::string text = errors.text();
    size_t lines = 0;
    for (size_t at = text.find("without a number"); at != std::string::npos; at = text.find("without a number", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

TEST(ShipSystem, TwoEmptySlotsAreFifteenBytesAndFormsRoundTrip)
{
    Craft craft(2);
    DataStream out;
    craft.system->serialize(out);
    EXPECT_EQ(test::bytesOf(out), (test::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0}));

    Craft full(4);
    full.system->setUpgrade(booster, 1, false);
    full.system->setUpgrade(conduit, 3, true);
    full.system->getRequiredEnergy();
    full.system->setNumSlots(2, false);
    DataStream form;
    full.system->writeUpdate(form);

    cp::ShipSystem copy(nullptr);
    copy.readUpdate(form);
    EXPECT_EQ(form.remaining(), 0u);
    EXPECT_EQ(copy.getNumSlots(), 2u);
    EXPECT_EQ(*copy.getUpgrade(1), booster);
    EXPECT_EQ(*copy.getUpgrade(3), conduit);
    EXPECT_EQ(copy.getSlots()[1]->scriptIndex, full.system->getSlots()[1]->scriptIndex);
    EXPECT_EQ(copy.getSlots()[1]->energyMode, 0) << "read slots ask their scripts again";
    EXPECT_EQ(copy.getInstalledCount(), 1);
}

TEST(ShipSystem, RefusesHostileCountsAndKeepsItsSlots)
{
    const auto stream = [](uint32_t slots, uint32_t fill, uint32_t remaining) {
        DataStream out;
        out << int32_t(-1) << true << slots;
        for (uint32_t i = 0; i < fill; ++i)
            out << uint8_t(0);
        out << remaining;
        return out;
    };
    const struct
    {
        const char* what;
        uint32_t slots, fill, remaining;
    } cases[] = {
        {"every bit set", 0xFFFFFFFF, 0, 0},
        {"the largest int", 0x7FFFFFFF, 0, 0},
        {"above the cap with the bytes there", cp::ShipSystem::maxSlots + 1, cp::ShipSystem::maxSlots + 1, 0},
        {"remaining beyond the bytes", 1, 1, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        Craft craft(2);
        craft.system->setUpgrade(booster, 0, false);
        DataStream hostile = stream(c.slots, c.fill, c.remaining);
        EXPECT_THROW(craft.system->deserialize(hostile), std::runtime_error) << c.what;
        EXPECT_EQ(craft.system->getNumSlots(), 2u) << c.what;
        EXPECT_EQ(*craft.system->getUpgrade(0), booster) << c.what;
        EXPECT_EQ(craft.system->getRawPriority(), -1) << c.what;
    }
}

TEST(ShipSystem, CloneCopiesTheSlotRecords)
{
    Craft craft(2);
    craft.system->setUpgrade(booster, 0, false);
    std::unique_ptr<cp::ShipSystem> copy(craft.system->clone());
    EXPECT_EQ(*copy->getUpgrade(0), booster);
    EXPECT_NE(copy->getSlots()[0], craft.system->getSlots()[0]);
    EXPECT_NE(copy->getUpgrade(0), craft.system->getUpgrade(0));

    craft.system->getRequiredEnergy();
    EXPECT_EQ(craft.system->getSlots()[0]->energyMode, cp::ShipSystem::SystemSlot::AskAlways);
    EXPECT_EQ(copy->getSlots()[0]->energyMode, cp::ShipSystem::SystemSlot::NotAsked);
}

TEST(ShipSystem, TableFormKeepsSlotsAndRemainingUpgrades)
{
    Craft craft(4);
    craft.system->setUpgrade(booster, 1, false);
    craft.system->setUpgrade(conduit, 3, true);
    craft.system->setNumSlots(3, false);
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");
    DataBase database;
    DataTable& rows = *database.createTable("entities");
    const DataRow row = rows.newRow();
    craft.system->toDataTable(rows, row, id);
    EXPECT_EQ(database.getTable("208_01234567-89ab-cdef-0123-456789abcdef_ShipSystem")->getNumRows(), 1u);

    Craft loaded(1);
    loaded.system->setUpgrade(conduit, 0, false);
    loaded.recorder.calls.clear();
    loaded.system->fromDataTable(rows, row, id);
    EXPECT_EQ(loaded.recorder.calls.front(), "returned energyconduit.lua") << "what was there is taken out first";
    EXPECT_EQ(loaded.system->getNumSlots(), 3u);
    EXPECT_EQ(*loaded.system->getUpgrade(1), booster);
    EXPECT_EQ(loaded.system->getSlots()[1]->scriptIndex, craft.system->getSlots()[1]->scriptIndex);
    EXPECT_EQ(*loaded.system->getUpgrade(3), conduit);
    EXPECT_TRUE(loaded.system->isPermanent(3));
    EXPECT_EQ(loaded.system->getInstalledCount(), 1);

    row.set<unsigned int>("allowed_upgrades", 0xFFFFFFFF);
    test::LogCapture errors(test::LogCapture::error);
    loaded.system->fromDataTable(rows, row, id);
    EXPECT_EQ(loaded.system->getNumSlots(), cp::ShipSystem::maxSlots);
    EXPECT_THROW(loaded.system->fromDataTable(rows, row, ut::uuid()), std::exception) << "no slot table";
}

namespace
{

TEST(ShipSystem, PermanentUpgradesComeOutOnlyNearAFriendlyPlaceThatAllowsIt)
{
    test::FakeScene scene;
    Craft craft;
    scene.addEntity(craft.entity);
    EXPECT_FALSE(craft.system->canRemovePermanentUpgrades());

    Entity station;
    auto* values = static_cast<cp::SimpleScriptValues*>(station.addComponent(cp::SimpleScriptValues::Type));
    scene.addEntity(station);
    struct Case
    {
        LuaValue value;
        bool enemy;
        bool allowed;
    };
    const Case cases[] = {
        {LuaValue(), false, false},     {LuaValue(0), false, false},   {LuaValue(false), false, false},
        {LuaValue(1), false, true},     {LuaValue(true), false, true}, {LuaValue("yes"), false, true},
        {LuaValue(""), false, true},    {LuaValue(2.5), true, false},
    };
    for (const Case& c : cases)
    {
        values->setValue("remove_permanent_upgrades", c.value);
        scene.enemies[craft.entity.getFactionIndex()].clear();
        if (c.enemy)
            scene.enemies[craft.entity.getFactionIndex()].insert(&station);
        EXPECT_EQ(craft.system->canRemovePermanentUpgrades(), c.allowed) << c.value.describe() << " " << c.enemy;
    }
    scene.removeEntity(station);
    scene.removeEntity(craft.entity);
}

} // namespace
