#include "common/world/items/tradinggood.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TradingGood, ComparesAsCargoAsValueAndInOrder)
{
    const TradingGood base("Water", "Water", "Drinkable.", "icon.png", 1.0f, 2.0f);
    TradingGood other = base;
    other.description = "Wet.";
    other.tags = {"a"};
    other.price = 1.02f;
    EXPECT_TRUE(base.isSameGood(other));
    EXPECT_FALSE(base == other);

    TradingGood close = base;
    close.price = 1.005f;
    EXPECT_TRUE(base == close);

    TradingGood stolen = base;
    stolen.stolen = true;
    TradingGood suspicious = base;
    suspicious.suspicious = true;
    EXPECT_FALSE(base.isSameGood(stolen));
    EXPECT_FALSE(base == stolen);
    EXPECT_TRUE(base < stolen);
    EXPECT_TRUE(stolen < suspicious) << "suspicious is compared before stolen";
}

TEST(TradingGood, ShowsMarksAsPrefixes)
{
    TradingGood good("Gun", "Guns", "", "", 1.0f, 1.0f);
    EXPECT_EQ(good.displayName(2), "Guns");
    good.dangerous = true;
    EXPECT_EQ(good.displayName(1), "Gun");
    good.illegal = good.stolen = good.suspicious = true;
    EXPECT_EQ(good.displayName(1), "Suspicious Stolen Illegal Gun");
}

TEST(TradingGood, KnowsOresAndScraps)
{
    EXPECT_TRUE(isOre("Iron Ore"));
    EXPECT_FALSE(isScrap("Iron Ore"));
    EXPECT_TRUE(isScrap("Scrap Quelsar"));
    EXPECT_FALSE(isOre(""));
    EXPECT_FALSE(isOre("Scrap Metal"));
}

TEST(TradingGood, StreamKeepsEveryFieldAndRefusesHugeTagCounts)
{
    TradingGood good("Ore", "Ores", "Rock.", "rock.png", 3.5f, 0.25f);
    good.suspicious = true;
    good.dangerous = true;
    good.tags = {"mining", "raw"};
    DataStream stream;
    stream << good;
    TradingGood read;
    stream >> read;
    EXPECT_EQ(read, good);
    EXPECT_TRUE(read.suspicious && read.dangerous && !read.illegal && !read.stolen);

    // The marks in the stream: suspicious, illegal, stolen, dangerous.
    const auto* bytes = static_cast<const uint8_t*>(stream.data());
    const size_t marks = 4 + 3 + 4 + 4 + 4 + 5 + 4 + 8 + 4 + 4;
    EXPECT_EQ(bytes[marks], 1);
    EXPECT_EQ(bytes[marks + 1], 0);
    EXPECT_EQ(bytes[marks + 2], 0);
    EXPECT_EQ(bytes[marks + 3], 1);

    DataStream hostile;
    hostile << std::string("x") << std::string() << std::string() << std::string() << 1.0f << 1.0f << false << false
            << false << false << uint32_t(0xFFFFFFFF);
    TradingGood untouched = good;
    EXPECT_THROW(hostile >> untouched, std::runtime_error);
    EXPECT_EQ(untouched, good);
}
