#include "common/components/crew/crew.h"

#include "common/components/systems/lifesupport.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entitytype.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/namedformat.h"
#include "common/util/random.h"
#include "common/util/seed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{

using CrewMan = cp::Crew::CrewMan;

struct Change
{
    int32_t delta;
    int32_t profession;
    bool operator==(const Change&) const = default;
};

struct ChangeRecorder : cp::Crew::ChangedCallbackReceiver
{
    void onCrewMembersChanged(cp::Crew&, int32_t delta, CrewProfession profession) override
    {
        changes.push_back({delta, profession.type});
    }
    void onCrewReset(cp::Crew&) override { ++resets; }
    std::vector<Change> changes;
    int resets = 0;
};

// The totals agree with the members.
void expectConsistent(const cp::Crew& crew)
{
    int32_t sum = 0;
    std::map<int32_t, int32_t> byProfession;
    for (const auto& [kind, count] : crew.getMembers())
    {
        EXPECT_GT(count, 0);
        sum += count;
        byProfession[kind.profession.type] += count;
    }
    EXPECT_EQ(crew.getSize(), sum);
    for (const auto& [profession, count] : byProfession)
        EXPECT_EQ(crew.getMembersByProfession(profession), count);
}

} // namespace

TEST(CrewMan, NormalisesKindAndGivesWorkforce)
{
    struct Case
    {
        int32_t profession;
        bool specialist;
        int32_t level;
        bool expectedSpecialist;
        int32_t expectedLevel;
        float workforce;
    };
    const Case cases[] = {
        {CrewProfession::None, true, 3, false, 1, 1.0f},      {CrewProfession::Engine, false, 3, false, 1, 1.0f},
        {CrewProfession::Engine, true, 1, true, 1, 1.5f},     {CrewProfession::Engine, true, 7, true, 3, 2.5f},
        {CrewProfession::Lieutenant, true, 2, true, 2, 2.0f}, {CrewProfession::Commander, false, 0, true, 1, 1.0f},
        {CrewProfession::General, true, 3, true, 3, 2.0f},    {CrewProfession::Pilot, false, 3, true, 3, 1.0f},
        {CrewProfession::Captain, true, -4, true, 1, 1.0f},
    };
    for (const auto& c : cases)
    {
        const CrewMan kind(c.profession, c.specialist, c.level);
        EXPECT_EQ(kind.specialist, c.expectedSpecialist) << c.profession;
        EXPECT_EQ(kind.level, c.expectedLevel) << c.profession;
        EXPECT_EQ(kind.getWorkforcePerUnit(), c.workforce) << c.profession;
    }
    EXPECT_TRUE(CrewMan(1, false, 1) < CrewMan(1, true, 1)) << "untrained first";
    EXPECT_TRUE(CrewMan(1, true, 3) < CrewMan(2, false, 1)) << "profession first";
}

TEST(Crew, AddsAndRemovesWithinTheHardMaximumAndTellsReceivers)
{
    cp::Crew crew;
    ChangeRecorder recorder;
    crew.registerCallbackReceiver(&recorder);
    crew.setMaxSize(10);
    crew.setHardMaximum(true);

    crew.add(8, CrewMan(CrewProfession::Engine, true, 3));
    crew.add(3, CrewMan(CrewProfession::None)); // over the maximum
    crew.add(0, CrewMan(CrewProfession::None));
    EXPECT_EQ(crew.getSize(), 8);
    EXPECT_EQ(crew.getWorkforce(CrewProfession::Engine), 20.0f);

    EXPECT_EQ(crew.remove(20, CrewMan(CrewProfession::Engine, true, 3)), 8u);
    EXPECT_EQ(crew.remove(1, CrewMan(CrewProfession::Engine)), 0u) << "no member of exactly that kind";
    EXPECT_EQ(crew.getSize(), 0);
    EXPECT_TRUE(crew.getMembers().empty());
    EXPECT_EQ(crew.getWorkforce(CrewProfession::Engine), 0.0f);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{8, 1}, {-8, 1}}));
}

TEST(Crew, RemovesByProfessionUntrainedAndLowLevelsFirstWithOneNotification)
{
    cp::Crew crew;
    crew.add(2, CrewMan(CrewProfession::Engine, true, 1));
    crew.add(1, CrewMan(CrewProfession::Engine, true, 2));
    crew.add(1, CrewMan(CrewProfession::Engine));
    crew.add(4, CrewMan(CrewProfession::Gunner));
    ChangeRecorder recorder;
    crew.registerCallbackReceiver(&recorder);

    EXPECT_EQ(crew.removeByProfession(2, CrewProfession::Engine), 2u);
    EXPECT_EQ(crew.getNumMembers(CrewMan(CrewProfession::Engine)), 0);
    EXPECT_EQ(crew.getNumMembers(CrewMan(CrewProfession::Engine, true, 1)), 1);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{-2, 1}}));

    EXPECT_EQ(crew.removeByProfession(10, CrewProfession::Engine), 2u) << "as many as there are";
    EXPECT_EQ(crew.removeByProfession(3, CrewProfession::Pilot), 0u);
    EXPECT_EQ(crew.removeByProfession(0, CrewProfession::Gunner), 0u);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{-2, 1}, {-2, 1}})) << "nothing removed tells nobody";
    EXPECT_EQ(crew.getSize(), 4);
    EXPECT_EQ(crew.getWorkforce(CrewProfession::Engine), 0.0f);
    expectConsistent(crew);
}

TEST(Crew, KillRemovesExactlyTheAskedNumberAndKeepsTotals)
{
    for (uint32_t count : {0u, 1u, 7u, 29u, 30u, 100u})
    {
        cp::Crew crew;
        ChangeRecorder recorder;
        crew.registerCallbackReceiver(&recorder);
        crew.add(10, CrewMan(CrewProfession::None));
        crew.add(15, CrewMan(CrewProfession::Engine));
        crew.add(5, CrewMan(CrewProfession::Pilot, true, 2));
        recorder.changes.clear();

        const auto dead = crew.kill(count);
        const int32_t expected = int32_t(std::min(count, 30u));
        int32_t total = 0;
        for (const auto& [profession, number] : dead)
            total += number;
        EXPECT_EQ(total, expected) << count;
        EXPECT_EQ(crew.getSize(), 30 - expected) << count;
        expectConsistent(crew);
        int32_t told = 0;
        for (const auto& change : recorder.changes)
            told -= change.delta;
        EXPECT_EQ(told, expected) << count;
    }
}

TEST(Crew, MoralePenaltiesAreClampedAndRemovedByZero)
{
    cp::Crew crew;
    crew.setMoralePenalty(cp::Crew::Underpaid, 0.25f);
    EXPECT_FLOAT_EQ(crew.getMorale(), 0.75f);
    crew.setMoralePenalty(cp::Crew::Overpopulated, 2.0f);
    EXPECT_EQ(crew.getMorale(), 0.0f);
    crew.setMoralePenalty(cp::Crew::Overpopulated, -5.0f); // counts as -1
    EXPECT_FLOAT_EQ(crew.getMorale(), 1.75f);
    crew.setMoralePenalty(cp::Crew::Overpopulated, 0.0f);
    EXPECT_FLOAT_EQ(crew.getMorale(), 0.75f);
    crew.add(4, CrewMan(CrewProfession::Engine));
    crew.add(4, CrewMan(CrewProfession::Pilot));
    EXPECT_FLOAT_EQ(crew.getWorkforce(CrewProfession::Engine, true), 3.0f);
    EXPECT_FLOAT_EQ(crew.getWorkforce(CrewProfession::Pilot, true), 4.0f) << "pilots ignore morale";
}

TEST(Crew, EngineerEfficiencyFollowsWorkforceMoraleAndBonus)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* bonuses = static_cast<cp::StatsBonuses*>(craft.addComponent(cp::StatsBonuses::Type));
    auto* crew = static_cast<cp::Crew*>(craft.addComponent(cp::Crew::Type));
    craft.initialize();
    EXPECT_EQ(crew->getEngineerMechanicEfficiency().first, 1.0f) << "nothing required";

    BlockStatistics statistics;
    statistics.blockVolumes = {{3, 150.0}, {7, 150.0}, {50, 50.0}, {6, 95.0}}; // 5 + 3 + 2 engineers
    plan->setStatistics(statistics);
    EXPECT_EQ(cp::Crew::getMinimumForProfession(CrewProfession::Engine, nullptr, statistics), 10);
    EXPECT_EQ(crew->getMaxSize(), 108) << "quarters follow the plan";
    EXPECT_FLOAT_EQ(crew->getEngineerMechanicEfficiency().first, 0.2f);

    crew->add(5, CrewMan(CrewProfession::Engine));
    EXPECT_FLOAT_EQ(crew->getEngineerMechanicEfficiency().first, 0.6f);
    crew->setMoralePenalty(cp::Crew::Underpaid, 1.0f);
    EXPECT_FLOAT_EQ(crew->getEngineerMechanicEfficiency().first, 0.2f);
    crew->setMoralePenalty(cp::Crew::Underpaid, 0.0f);
    bonuses->addMultiplier(29, nullptr, 4.0f); // workforce 20
    EXPECT_FLOAT_EQ(crew->getEngineerMechanicEfficiency().first, 1.3f);
}

TEST(Crew, RequirementsOfAbsurdVolumesSaturate)
{
    struct Case
    {
        double volume;
        int engineers;
        int quarters;
    };
    const Case cases[] = {
        {1e300, INT_MAX, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX, INT_MAX},
        {std::nan(""), 0, 0},
        {3e9 * 30.0, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases)
    {
        BlockStatistics statistics;
        statistics.blockVolumes = {{3, c.volume}};
        EXPECT_EQ(cp::Crew::getMinimumForProfession(CrewProfession::Engine, nullptr, statistics), c.engineers) << c.volume;
        EXPECT_EQ(cp::Crew::getQuartersForVolume(c.volume), c.quarters) << c.volume;
    }
}

TEST(Crew, ServesLifeSupportAsItsCrew)
{
    cp::Crew crew;
    crew.add(6, CrewMan(CrewProfession::Gunner));
    crew.setMaxSize(9);
    cp::LifeSupport::CrewMembers& members = crew;
    EXPECT_EQ(members.getMemberCount(), 6);
    EXPECT_EQ(members.getMaxSize(), 9);
    members.removeMembers(4);
    EXPECT_EQ(crew.getSize(), 2);
    members.removeMembers(4);
    EXPECT_EQ(crew.getSize(), 0);
}

namespace
{

std::vector<uint8_t> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.data());
    return std::vector<uint8_t>(data, data + stream.size());
}

// Every count is at least 0 and the totals follow the members.
void expectSound(const cp::Crew& crew, int32_t size)
{
    EXPECT_EQ(crew.getSize(), size);
    int32_t sum = 0;
    for (const auto& [kind, count] : crew.getMembers())
    {
        EXPECT_GE(count, 0);
        sum += count;
    }
    EXPECT_EQ(sum, size);
    for (int32_t profession = 0; profession < CrewProfession::Number; ++profession)
        EXPECT_GE(crew.getMembersByProfession(profession), 0);
}

} // namespace

TEST(Crew, WritesItsGoldenBytesAndReadsThemBack)
{
    cp::Crew crew;
    crew.setMaxSize(10);
    crew.add(3, CrewMan(CrewProfession::Engine));
    DataStream stream;
    crew.serialize(stream);
    const std::vector<uint8_t> golden = {
        0x03, 0, 0, 0, 0x0A, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x00,
        0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x00, 0x40, 0x40, 0, 0, 0, 0, 0x00};
    EXPECT_EQ(bytesOf(stream), golden);

    cp::Crew copy;
    ChangeRecorder recorder;
    copy.registerCallbackReceiver(&recorder);
    copy.deserialize(stream);
    EXPECT_EQ(copy.getSize(), 3);
    EXPECT_EQ(copy.getMaxSize(), 10);
    EXPECT_EQ(copy.getMembersByProfession(CrewProfession::Engine), 3);
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{3, 1}}));

    // The same form again, or one differing only in auto assignment, tells nobody.
    copy.setAutoAssignCrew(true);
    stream.rewind();
    copy.deserialize(stream);
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST(Crew, RefusesStreamsThatClaimMoreEntriesThanTheyHoldAndChangesNothing)
{
    for (int list = 0; list < 3; ++list)
    {
        DataStream stream;
        stream << int32_t(5) << int32_t(10) << false;
        if (list > 0)
            stream << uint32_t(0);
        if (list > 1)
            stream << uint32_t(0);
        stream << uint32_t(0xFFFFFFFF);
        cp::Crew crew;
        crew.add(2, CrewMan(CrewProfession::Gunner));
        EXPECT_THROW(crew.deserialize(stream), std::runtime_error) << list;
        EXPECT_EQ(crew.getSize(), 2) << list;
        EXPECT_EQ(crew.getMembersByProfession(CrewProfession::Gunner), 2) << list;
    }
}

TEST(Crew, TableFormKeepsMembersAndFlags)
{
    cp::Crew crew;
    crew.add(4, CrewMan(CrewProfession::Engine, true, 3));
    crew.add(2, CrewMan(CrewProfession::None));
    crew.setHardMaximum(true);
    crew.setAutoAssignCrew(true);
    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    const ut::uuid index(1, 2);
    crew.toDataTable(table, row, index);
    EXPECT_NE(database.findTable("202_" + index.toString() + "_Crew"), nullptr);

    cp::Crew loaded;
    loaded.fromDataTable(table, row, index);
    EXPECT_EQ(loaded.getMembers(), crew.getMembers());
    EXPECT_EQ(loaded.getSize(), 6);
    EXPECT_TRUE(loaded.getHardMaximum());
    EXPECT_TRUE(loaded.getAutoAssignCrew());
    EXPECT_FLOAT_EQ(loaded.getWorkforce(CrewProfession::Engine), 10.0f);
    EXPECT_THROW(crew.toDataTable(table, row, index), std::runtime_error) << "the member table exists already";
}

TEST(Crew, ChangeEmploymentMovesMembersAndConservesTheSize)
{
    cp::Crew crew;
    crew.setMaxSize(10);
    crew.setHardMaximum(true);
    crew.add(3, CrewMan(CrewProfession::None));
    crew.add(7, CrewMan(CrewProfession::Gunner, true, 2));
    ChangeRecorder recorder;
    crew.registerCallbackReceiver(&recorder);

    // A full crew under a hard maximum still employs its own crewmen.
    crew.changeEmployment(5, CrewProfession::Gunner);
    EXPECT_EQ(crew.getNumMembers(CrewMan(CrewProfession::Gunner)), 3);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{-3, 0}, {3, 2}}));
    expectSound(crew, 10);

    crew.changeEmployment(-2, CrewProfession::Gunner);
    EXPECT_EQ(crew.getNumMembers(CrewMan(CrewProfession::Gunner)), 1);
    EXPECT_EQ(crew.getNumMembers(CrewMan(CrewProfession::Gunner, true, 2)), 7) << "specialists stay";
    EXPECT_EQ(crew.getMembersByProfession(CrewProfession::None), 2);
    expectSound(crew, 10);

    crew.changeEmployment(-5, CrewProfession::Gunner); // only one untrained gunner is left
    expectSound(crew, 10);
    crew.changeEmployment(-1, CrewProfession::None);
    expectSound(crew, 9);
    crew.changeEmployment(4, CrewProfession::None);
    crew.changeEmployment(0, CrewProfession::Engine);
    expectSound(crew, 9);
}

TEST(Crew, SeededFuzzOfKillAndEmploymentKeepsCountsSound)
{
    ut::random().setSeed(Seed(7));
    Random draws(Seed(11));
    for (int round = 0; round < 200; ++round)
    {
        ChangeRecorder recorder;
        cp::Crew crew;
        crew.registerCallbackReceiver(&recorder);
        int32_t size = 0;
        // Many small kinds make the proportional weights sum to little or less.
        const int kinds = draws.getInt(1, 40);
        for (int i = 0; i < kinds; ++i)
        {
            const uint32_t n = uint32_t(draws.getInt(0, 3));
            crew.add(n, CrewMan(draws.getInt(0, 12), draws.getBool(), draws.getInt(1, 3)));
            size += int32_t(n);
        }
        for (int step = 0; step < 6; ++step)
        {
            if (draws.getBool())
            {
                crew.changeEmployment(draws.getInt(-5, 5), draws.getInt(0, 12));
                if (crew.getSize() != size) // only profession 0 with a negative count leaves
                    size = crew.getSize();
            }
            else
            {
                recorder.changes.clear();
                const uint32_t n = uint32_t(draws.getInt(0, size + 2));
                const auto dead = crew.kill(n);
                const int32_t expected = int32_t(std::min<uint32_t>(n, uint32_t(size)));
                int32_t reported = 0;
                for (const auto& [profession, number] : dead)
                    reported += number;
                int32_t told = 0;
                for (const auto& change : recorder.changes)
                    told -= change.delta;
                EXPECT_EQ(reported, expected);
                EXPECT_EQ(told, expected);
                size -= expected;
            }
            expectSound(crew, size);
        }
    }
}

TEST(Crew, RefusesAdditionsThatWouldOverflowTheSize)
{
    cp::Crew crew;
    crew.add(uint32_t(INT32_MAX) - 1, CrewMan(CrewProfession::None));
    crew.add(0xFFFFFFFFu, CrewMan(CrewProfession::Engine));
    EXPECT_EQ(crew.addUnchecked(2, CrewMan(CrewProfession::Engine)), 0u);
    EXPECT_EQ(crew.getSize(), INT32_MAX - 1);
    crew.add(1, CrewMan(CrewProfession::Engine));
    EXPECT_EQ(crew.getSize(), INT32_MAX);

    cp::Crew capped;
    capped.setMaxSize(12);
    capped.setHardMaximum(true);
    capped.add(10, CrewMan(CrewProfession::None));
    capped.add(0xFFFFFFFFu, CrewMan(CrewProfession::None)) ; // wraps to 9 in 32 bits
    EXPECT_EQ(capped.getSize(), 10);
}

TEST(Crew, CanAddGivesTheReason)
{
    cp::Crew crew;
    crew.setMaxSize(10);
    crew.setHardMaximum(true);
    crew.add(10, CrewMan(CrewProfession::None));
    ut::Localization::Format error;
    EXPECT_FALSE(crew.canAdd(1, CrewProfession::Engine, false, error));
    EXPECT_EQ(error.text, "There's not enough space in your crew.");
    EXPECT_TRUE(crew.canAdd(10, CrewProfession::Engine, true, error));
    EXPECT_FALSE(crew.canAdd(11, CrewProfession::Engine, true, error));
    EXPECT_EQ(error.text, "You don't have enough unemployed crew members.");
    EXPECT_FALSE(crew.canAdd(1, CrewProfession::Pilot, true, error));
    EXPECT_EQ(error.text, "You can't assign %s.");
    ASSERT_EQ(error.arguments.size(), 1u);
    EXPECT_EQ(error.arguments[0].singular, "2 Pilots");
}

TEST(Crew, TellsReceiversInAscendingPriority)
{
    struct Ordered : cp::Crew::ChangedCallbackReceiver
    {
        Ordered(std::vector<int>& log, int id) : log(log), id(id) {}
        void onCrewMembersChanged(cp::Crew&, int32_t, CrewProfession) override { log.push_back(id); }
        void onCrewReset(cp::Crew&) override {}
        std::vector<int>& log;
        int id;
    };
    std::vector<int> log;
    Ordered late(log, 5), early(log, -1), middle(log, 0);
    cp::Crew crew;
    crew.registerCallbackReceiver(&late, 5);
    crew.registerCallbackReceiver(&early, -1);
    crew.registerCallbackReceiver(&middle, 0);
    crew.registerCallbackReceiver(&middle, 0);
    crew.add(1, CrewMan(CrewProfession::None));
    EXPECT_EQ(log, (std::vector<int>{-1, 0, 5}));
}

TEST(Crew, QueriesSalaryPaymentAndMembers)
{
    cp::Crew crew;
    EXPECT_THROW(crew.findMember(CrewProfession::Pilot), std::runtime_error);
    crew.add(1, CrewMan(CrewProfession::Engine)); // 100
    crew.add(1, CrewMan(CrewProfession::Repair)); // 100
    crew.add(2, CrewMan(CrewProfession::Attacker)); // 3000
    crew.add(1, CrewMan(CrewProfession::Sergeant)); // 400
    EXPECT_EQ(crew.getSalary(), 3600);
    EXPECT_EQ(crew.getNumEmployed(), 4);
    EXPECT_EQ(crew.getPayment(false, 10799.0f), 0);
    EXPECT_EQ(crew.getPayment(false, 25200.0f), 7200);
    EXPECT_EQ(crew.getPayment(true, 10800.0f), 900);
    EXPECT_EQ(crew.getPayment(false, 1e30f), INT64_MAX) << "saturated";
    EXPECT_EQ(crew.findMember(CrewProfession::Attacker), CrewMan(CrewProfession::Attacker, true, 1));
    EXPECT_EQ(crew.getMembersOfProfession(CrewProfession::Engine).size(), 1u);

    cp::Crew station;
    station.add(1, CrewMan(CrewProfession::Engine));
    station.add(1, CrewMan(CrewProfession::None)); // salary 150
    EXPECT_EQ(station.getPayment(true, 10800.0f), 37);

    cp::Crew rich;
    rich.add(uint32_t(INT32_MAX), CrewMan(CrewProfession::Captain));
    EXPECT_EQ(rich.getSalary(), int64_t(INT32_MAX) * 15000);
}

TEST(Crew, AssignmentKeepsTheCraftsCapacityAndTellsAReset)
{
    Entity craft;
    craft.addComponent(cp::Plan::Type);
    auto* crew = static_cast<cp::Crew*>(craft.addComponent(cp::Crew::Type));
    craft.initialize();
    crew->setMaxSize(20);
    ChangeRecorder recorder;
    crew->registerCallbackReceiver(&recorder);

    cp::Crew other;
    other.setMaxSize(99);
    other.add(3, CrewMan(CrewProfession::Gunner));
    *crew = other;
    EXPECT_EQ(crew->getSize(), 3);
    EXPECT_EQ(crew->getMaxSize(), 20);
    EXPECT_EQ(recorder.resets, 1);

    cp::Crew templateCrew;
    templateCrew = other;
    EXPECT_EQ(templateCrew.getMaxSize(), 99);
    EXPECT_EQ(cp::Crew(other).getMaxSize(), 99);
}

TEST(Crew, DestroyedQuartersKillTheirCrew)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* crew = static_cast<cp::Crew*>(craft.addComponent(cp::Crew::Type));
    craft.initialize();
    crew->add(200, CrewMan(CrewProfession::None));
    BlockPlan blocks;
    BlockPlanItem* quarters =
        blocks.addBlock(glm::vec3(0.0f), glm::vec3(5.0f, 5.0f, 3.8f), -1, 0, Color(), Material(), Matrix(), 6);
    crew->onBlockDestroyed(*plan, 0, *quarters);
    // 95 volume houses 100: between 50 and 110 die.
    EXPECT_LE(crew->getSize(), 150);
    EXPECT_GE(crew->getSize(), 90);
}

TEST(Crew, RequirementsFollowTheStatisticsAndTheOfficerChain)
{
    BlockStatistics statistics;
    statistics.blockVolumes = {{3, 300.0}};
    statistics.crewLoad = 450.0;
    cp::Crew none;
    auto required = none.computeRequiredCrew(nullptr, &statistics, nullptr, nullptr);
    EXPECT_EQ(required[1], 10.0f);
    EXPECT_EQ(required[4], 3.0f);
    EXPECT_EQ(required[8], 1.0f) << "13 employed need one sergeant";

    const cp::EntityType station(3, nullptr);
    EXPECT_EQ(none.computeRequiredCrew(&station, &statistics, nullptr, nullptr)[4], 1.0f) << "stations divide by 320";

    EXPECT_EQ(none.computeRequiredCrew(nullptr, nullptr, nullptr, nullptr),
              (cp::Crew::Requirements{{8, 0.0f}, {9, 0.0f}, {10, 0.0f}, {11, 0.0f}}));

    // Two level-3 engineers do the work of four and count as two toward the base.
    cp::Crew skilled;
    skilled.add(2, CrewMan(CrewProfession::Engine, true, 3));
    const cp::Crew::Requirements four{{1, 4.0f}};
    const cp::Crew::Requirements turrets{{2, 121.0f}, {3, 0.0f}};
    required = skilled.computeRequiredCrew(nullptr, nullptr, &four, nullptr);
    EXPECT_EQ(required[8], 0.0f);
    required = none.computeRequiredCrew(nullptr, nullptr, &turrets, nullptr);
    EXPECT_EQ(required[8], 12.0f);
    EXPECT_EQ(required[9], 3.0f);
    EXPECT_EQ(required[10], 1.0f);
    EXPECT_EQ(required[11], 0.0f);
    EXPECT_FALSE(required.contains(3)) << "turret entries of 0 add nothing";

    const std::vector<uint32_t> pilots{1, 2};
    EXPECT_EQ(none.computeRequiredCrew(nullptr, nullptr, nullptr, &pilots)[5], 3.0f);
}

TEST(Crew, BuildsTheRequiredCrewAndShowsOfficersForPresentMembers)
{
    const cp::Crew built = cp::Crew::buildCrew({{1, 10.0f}, {5, 2.0f}, {8, 0.5f}});
    EXPECT_EQ(built.getNumMembers(CrewMan(CrewProfession::Engine)), 10);
    EXPECT_EQ(built.getNumMembers(CrewMan(CrewProfession::Pilot, true, 1)), 2);
    EXPECT_EQ(built.getNumMembers(CrewMan(CrewProfession::Sergeant)), 1);
    EXPECT_EQ(built.getSize(), 13);
    EXPECT_EQ(built.getMaxSize(), 0);

    cp::Crew crew;
    crew.add(35, CrewMan(CrewProfession::Gunner));
    EXPECT_EQ(crew.getRequiredCrew()[8], 0.0f);
    EXPECT_EQ(crew.getRequiredCrewForDisplay()[8], 3.0f);
}

TEST(Crew, MechanicEfficiencyFollowsTheCraftsLoad)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* crew = static_cast<cp::Crew*>(craft.addComponent(cp::Crew::Type));
    craft.initialize();
    BlockStatistics statistics;
    statistics.crewLoad = 1500.0; // 10 mechanics
    plan->setStatistics(statistics);
    crew->add(5, CrewMan(CrewProfession::Repair));
    const auto [engineers, mechanics] = crew->getEngineerMechanicEfficiency();
    EXPECT_EQ(engineers, 1.0f);
    EXPECT_FLOAT_EQ(mechanics, 0.6f);
}

TEST(Crew, ProblemsHaveShortAndLongTexts)
{
    EXPECT_EQ(cp::Crew::getProblemText(cp::Crew::Underpaid, false), "Underpaid.");
    EXPECT_EQ(cp::Crew::getProblemText(cp::Crew::Overpopulated, true), "Not enough crew quarters.");
    EXPECT_EQ(cp::Crew::getProblemText(6, true), "");
}

TEST(Crew, TextFormListsCountedNamesAndCapacity)
{
    cp::Crew crew;
    crew.setMaxSize(9);
    crew.add(1, CrewMan(CrewProfession::None));
    crew.add(3, CrewMan(CrewProfession::Security));
    EXPECT_EQ(crew.toString(), "1 Crewman\n3 Security\n4/9");
}
