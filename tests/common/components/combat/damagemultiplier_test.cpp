#include "common/components/combat/damagemultiplier.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/uuid.h"
#include "tests/common/components/markrecorder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(DamageMultiplierTest, SetterRefusesNegativeAndNonFiniteFactors)
{
    test::MarkRecorder marks;
    cp::DamageMultiplier multiplier(nullptr);
    for (float refused : {-1.0f, infinity, nan})
        multiplier.setFactor(refused);
    EXPECT_EQ(multiplier.getFactor(), 1.0f);
    EXPECT_TRUE(marks.marks.empty());
    multiplier.setFactor(0.0f);
    EXPECT_EQ(multiplier.getFactor(), 0.0f);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_TRUE(marks.marks[0].second) << "a full update";
}

TEST(DamageMultiplierTest, FormsCarryTheFactorAndRefuseInvalidOnes)
{
    cp::DamageMultiplier multiplier(nullptr);
    multiplier.setFactor(2.5f);
    DataStream stream;
    multiplier.writeUpdate(stream);
    EXPECT_EQ(stream.size(), 4u);
    cp::DamageMultiplier read(nullptr);
    read.readUpdate(stream);
    EXPECT_EQ(read.getFactor(), 2.5f);
    EXPECT_EQ(std::unique_ptr<cp::DamageMultiplier>(read.clone())->getFactor(), 2.5f);

    DataStream bad;
    bad << nan;
    EXPECT_THROW(read.deserialize(bad), std::runtime_error);
    EXPECT_EQ(read.getFactor(), 2.5f);

    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    for (const float saved : {-2.0f, infinity})
    {
        row.set<float>("factor", saved);
        read.fromDataTable(table, row, ut::uuid());
        EXPECT_EQ(read.getFactor(), 1.0f) << saved;
    }
    multiplier.toDataTable(table, row, ut::uuid());
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getFactor(), 2.5f);
}

} // namespace
