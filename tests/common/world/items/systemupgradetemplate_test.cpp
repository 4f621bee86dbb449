#include "common/world/items/systemupgradetemplate.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(SystemUpgradeTemplate, StreamFormIsSeedRarityThenScript)
{
    const SystemUpgradeTemplate upgrade("ab.lua", Rarity(RarityType::Petty), Seed(-2));
    DataStream out;
    upgrade.serialize(out);
    EXPECT_EQ(test::bytesOf(out), (test::Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0, 'a',
                                               'b', '.', 'l', 'u', 'a'}));
    SystemUpgradeTemplate read;
    read.deserialize(out);
    EXPECT_EQ(read, upgrade);
    EXPECT_EQ(out.remaining(), 0u);

    // A script length beyond the bytes changes nothing.
    DataStream hostile;
    hostile << int64_t(9) << int8_t(1) << uint32_t(0xFFFFFFFF);
    EXPECT_THROW(read.deserialize(hostile), std::out_of_range);
    EXPECT_EQ(read, upgrade);

    const SystemUpgradeTemplate fresh;
    EXPECT_EQ(fresh.seed.value, 0);
    EXPECT_EQ(fresh.rarity, Rarity(RarityType::Common));
    EXPECT_TRUE(fresh.script.empty());
}

TEST(SystemUpgradeTemplate, TableFormTakesThePrefixAndDefaultsMissingColumns)
{
    DataTable table(nullptr);
    const DataRow row = table.newRow();
    const SystemUpgradeTemplate upgrade("systems/x.lua", Rarity(RarityType::Legendary), Seed(INT64_MIN));
    upgrade.toTable("slot_", row);
    EXPECT_TRUE(table.getColumn("slot_seed") && table.getColumn("slot_script") && table.getColumn("slot_rarity"));

    SystemUpgradeTemplate read;
    read.fromTable("slot_", row);
    EXPECT_EQ(read, upgrade);

    read.fromTable("other_", row);
    EXPECT_EQ(read, SystemUpgradeTemplate());

    table.removeColumn("slot_seed");
    row.set<std::string>("slot_seed", "not a number");
    test::LogCapture errors(test::LogCapture::error);
    read.fromTable("slot_", row);
    EXPECT_EQ(read, SystemUpgradeTemplate("systems/x.lua", Rarity(RarityType::Legendary), Seed(0)));
    EXPECT_NE(errors.text().find("Warning: Exception while reading slot_seed from data column"), std::string::npos);
}
