#include "common/entity/statsbonuses.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using cp::StatsBonuses;

// Records both kinds of notice in one log, in order.
class Receivers : public StatsBonuses::ChangeReceiver, public StatsBonuses::SingleChangeReceiver
{
public:
    void onStatsBonusesChanged(StatsBonuses&) override { log.push_back("changed"); }
    void onStatsBonusChanged(StatsBonuses&, int32_t statType) override { log.push_back(std::to_string(statType)); }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

class StatsBonusesTest : public testing::Test
{
protected:
    StatsBonusesTest()
    {
        bonuses.registerChangeReceiver(&receivers);
        bonuses.registerSingleChangeReceiver(&receivers);
    }

    StatsBonuses bonuses{nullptr};
    Receivers receivers;
    // Scripts are only keys here: two distinct addresses, never dereferenced.
    char scriptStorage[2] = {};
    Script* const script = reinterpret_cast<Script*>(&scriptStorage[0]);
    Script* const otherScript = reinterpret_cast<Script*>(&scriptStorage[1]);
};

TEST_F(StatsBonusesTest, ComputesInFloatInTheStatedOrder)
{
    EXPECT_EQ(bonuses.addMultiplyableBias(3, script, 10.0f), 0);
    EXPECT_EQ(bonuses.addBaseMultiplier(3, script, 0.5f), 1);
    EXPECT_EQ(bonuses.addMultiplier(3, script, 2.0f), 2);
    EXPECT_EQ(bonuses.addAbsoluteBias(3, script, 5.0f), 3);
    EXPECT_EQ(bonuses.getBonusedValue(3, 100.0f), 335.0f);

    // Without bonuses the value passes bit for bit, NaN and negative zero included.
    for (float value : {0.1f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f})
        EXPECT_EQ(std::bit_cast<uint32_t>(bonuses.getBonusedValue(4, value)), std::bit_cast<uint32_t>(value));

    struct Case
    {
        std::vector<float> baseMultipliers, multipliers;
        float factor;
    };
    const Case cases[] = {{{0.25f, 0.25f}, {}, 1.5f}, {{}, {2.0f, 3.0f}, 6.0f}, {{0.25f, 0.25f}, {2.0f, 3.0f}, 9.0f}};
    int32_t statType = 10;
    for (const auto& c : cases)
    {
        for (float m : c.baseMultipliers)
            bonuses.addBaseMultiplier(statType, script, m);
        for (float m : c.multipliers)
            bonuses.addMultiplier(statType, script, m);
        EXPECT_EQ(bonuses.getBonuses().at(statType).factor, c.factor) << statType;
        EXPECT_EQ(bonuses.getBonusedValue(statType, 2.0f), 2.0f * c.factor) << statType;
        ++statType;
    }
    // (0.1 + 0.2) in float, then times 3: not the double result rounded.
    bonuses.addMultiplyableBias(20, script, 0.2f);
    bonuses.addMultiplier(20, script, 3.0f);
    EXPECT_EQ(bonuses.getBonusedValue(20, 0.1f), (0.1f + 0.2f) * 3.0f);
}

TEST_F(StatsBonusesTest, AnnouncesEachChangeSingleReceiversFirst)
{
    bonuses.addAbsoluteBias(7, script, 1.0f);
    EXPECT_EQ(receivers.take(), (std::vector<std::string>{"7", "changed"}));
    bonuses.removeBonus(12345);
    EXPECT_TRUE(receivers.take().empty());
}

TEST_F(StatsBonusesTest, KeysGrowAndAreNeverReused)
{
    EXPECT_EQ(bonuses.addAbsoluteBias(1, script, 1.0f), 0);
    EXPECT_EQ(bonuses.addAbsoluteBias(1, script, 1.0f), 1);
    EXPECT_EQ(bonuses.addAbsoluteBias(1, script, 1.0f), 2);
    bonuses.removeBonus(0);
    EXPECT_EQ(bonuses.addAbsoluteBias(1, script, 1.0f), 3);
}

TEST_F(StatsBonusesTest, KeyedBonusesReplaceAndShareKeysAcrossStatTypes)
{
    EXPECT_EQ(bonuses.addKeyedAbsoluteBias(1, 50, script, 1.0f), 50);
    EXPECT_EQ(bonuses.addKeyedAbsoluteBias(1, 50, script, 4.0f), 50);
    EXPECT_EQ(bonuses.getBonusedValue(1, 0.0f), 4.0f);
    bonuses.addKeyedMultiplier(2, 50, script, 2.0f);
    bonuses.addAbsoluteBias(2, script, 1.0f); // key 0
    bonuses.addAbsoluteBias(3, script, 1.0f); // key 1, untouched below
    receivers.take();

    bonuses.removeBonus(50);
    EXPECT_EQ(receivers.take(), (std::vector<std::string>{"1", "changed", "2", "changed"}));
    EXPECT_EQ(bonuses.getBonuses().count(1), 0u) << "an emptied stat type goes";
    EXPECT_EQ(bonuses.getBonusedValue(1, 7.0f), 7.0f);
    EXPECT_EQ(bonuses.getBonusedValue(2, 7.0f), 8.0f);

    // A keyed bonus whose key the registry hands out later shares it.
    bonuses.addKeyedAbsoluteBias(5, 2, script, 1.0f);
    EXPECT_EQ(bonuses.addMultiplier(5, script, 3.0f), 2);
    bonuses.removeBonus(2);
    EXPECT_EQ(bonuses.getBonuses().count(5), 0u);
}

TEST_F(StatsBonusesTest, DeletedScriptTakesItsBonusesAndItsEntry)
{
    bonuses.addAbsoluteBias(1, script, 1.0f);             // 0
    bonuses.addKeyedMultiplier(2, 70, script, 2.0f);      // 70
    const int kept = bonuses.addAbsoluteBias(1, otherScript, 10.0f);
    receivers.take();

    bonuses.onScriptDelete(nullptr, script);
    EXPECT_EQ(bonuses.getBonusedValue(1, 0.0f), 10.0f);
    EXPECT_EQ(bonuses.getBonuses().count(2), 0u);
    EXPECT_TRUE(bonuses.getScriptKeys(script).empty());
    EXPECT_EQ(bonuses.getScriptKeys(otherScript), std::set<int>{kept});
    EXPECT_EQ(receivers.take(), (std::vector<std::string>{"1", "changed", "2", "changed"}));

    // A new script at the same address starts without keys: deleting it
    // leaves the other script's bonus.
    bonuses.addKeyedAbsoluteBias(9, 0, otherScript, 3.0f);
    bonuses.onScriptDelete(nullptr, script);
    EXPECT_EQ(bonuses.getBonusedValue(9, 0.0f), 3.0f);
}

TEST_F(StatsBonusesTest, StreamFormRoundTripsAndAnnouncesOnlyToChangeReceivers)
{
    bonuses.addMultiplyableBias(3, script, 10.0f);
    bonuses.addBaseMultiplier(3, script, 0.5f);
    bonuses.addMultiplier(3, script, 2.0f);
    bonuses.addAbsoluteBias(3, script, 5.0f);
    bonuses.addKeyedAbsoluteBias(-1, 9, script, 1.5f);
    DataStream stream;
    bonuses.serialize(stream);

    // Two entries: -1 with one absolute bias, 3 with one bonus in each map.
    DataStream golden;
    golden << uint32_t(2) << int32_t(-1) << uint32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(1) << int32_t(9)
           << 1.5f << int32_t(3);
    int key = 0;
    for (float value : {10.0f, 0.5f, 2.0f, 5.0f})
        golden << uint32_t(1) << int32_t(key++) << value;
    EXPECT_EQ(stream, golden);

    StatsBonuses copy(nullptr);
    Receivers copyReceivers;
    copy.registerChangeReceiver(&copyReceivers);
    copy.registerSingleChangeReceiver(&copyReceivers);
    copy.addAbsoluteBias(100, script, 1.0f);
    copyReceivers.take();
    copy.readUpdate(stream);
    EXPECT_EQ(copyReceivers.take(), std::vector<std::string>{"changed"});
    EXPECT_EQ(copy.getBonusedValue(3, 100.0f), 335.0f);
    EXPECT_EQ(copy.getBonusedValue(100, 1.0f), 1.0f);
    EXPECT_EQ(copy.getBonuses().at(-1).absoluteBiases, (std::map<int32_t, float>{{9, 1.5f}}));
    DataStream again;
    copy.writeUpdate(again);
    EXPECT_EQ(again, golden);
    // The key registry is its own: the next key follows the one add before.
    EXPECT_EQ(copy.addAbsoluteBias(1, script, 1.0f), 1);
}

TEST_F(StatsBonusesTest, MalformedStreamsChangeNothing)
{
    bonuses.addAbsoluteBias(3, script, 5.0f);
    receivers.take();
    struct Case
    {
        const char* what;
        DataStream stream;
    };
    std::vector<Case> cases;
    {
        DataStream s;
        s << uint32_t(1) << int32_t(4) << uint32_t(0) << uint32_t(0) << uint32_t(0);
        cases.push_back({"truncated entry", s});
    }
    {
        DataStream s;
        s << uint32_t(0xffffffff) << int32_t(4);
        cases.push_back({"count beyond the data", s});
    }
    {
        DataStream s;
        s << uint32_t(1) << int32_t(4) << uint32_t(0x10000000) << int32_t(1) << 1.0f << uint32_t(0) << uint32_t(0)
          << uint32_t(0);
        cases.push_back({"map count beyond the data", s});
    }
    for (auto& c : cases)
    {
        EXPECT_THROW(bonuses.deserialize(c.stream), std::out_of_range) << c.what;
        EXPECT_EQ(bonuses.getBonusedValue(3, 0.0f), 5.0f) << c.what;
        EXPECT_EQ(bonuses.getBonuses().size(), 1u) << c.what;
    }
    EXPECT_TRUE(receivers.take().empty());

    // Repeated keys and stat types: the first one read stays.
    DataStream repeated;
    repeated << uint32_t(2);
    for (float value : {1.0f, 2.0f})
        repeated << int32_t(8) << uint32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(2) << int32_t(1) << value
                 << int32_t(1) << 100.0f;
    bonuses.deserialize(repeated);
    EXPECT_EQ(bonuses.getBonusedValue(8, 0.0f), 1.0f);
    EXPECT_EQ(bonuses.getBonuses().size(), 1u);
}

TEST_F(StatsBonusesTest, AnEntryReadWithEmptyMapsGoesSilentlyOnRemoval)
{
    DataStream stream;
    stream << uint32_t(1) << int32_t(6) << uint32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(0);
    bonuses.deserialize(stream);
    ASSERT_EQ(bonuses.getBonuses().count(6), 1u);
    receivers.take();
    bonuses.removeBonus(0);
    EXPECT_EQ(bonuses.getBonuses().count(6), 0u);
    EXPECT_TRUE(receivers.take().empty());
}

TEST_F(StatsBonusesTest, CloneKeepsBonusesAndNextKeyButNoScriptsOrReceivers)
{
    bonuses.addAbsoluteBias(1, script, 2.0f);
    bonuses.addAbsoluteBias(1, script, 3.0f);
    std::unique_ptr<StatsBonuses> copy(static_cast<StatsBonuses*>(bonuses.clone()));
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(copy->getBonusedValue(1, 0.0f), 5.0f);
    EXPECT_TRUE(copy->getScriptKeys(script).empty());
    receivers.take();
    EXPECT_EQ(copy->addAbsoluteBias(1, script, 1.0f), 2);
    EXPECT_TRUE(receivers.take().empty());
    EXPECT_EQ(bonuses.getBonusedValue(1, 0.0f), 5.0f);
}

} // namespace
