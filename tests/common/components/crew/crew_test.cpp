#include "common/components/crew/crew.h"

#include "common/components/systems/lifesupport.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"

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
    EXPECT_EQ(cp::Crew::getRequiredEngineers(statistics), 10);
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
        EXPECT_EQ(cp::Crew::getRequiredEngineers(statistics), c.engineers) << c.volume;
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
