#include "common/components/crew/loot.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/uuid.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

// A loot entity's row in a fresh database.
struct LootRow
{
    DataBase database;
    DataTable& table = *database.createTable("entities");
    DataRow row = table.newRow();
    ut::uuid index{5, 6};
};

template <class T>
std::unique_ptr<T> throughStream(const T& component)
{
    DataStream stream;
    component.serialize(stream);
    auto copy = std::make_unique<T>();
    copy->deserialize(stream);
    return copy;
}

} // namespace

TEST(CargoLoot, KeepsGoodAmountOwnerAndMinedInBothForms)
{
    cp::CargoLoot loot;
    loot.good = TradingGood("Tea", "Teas", "Leaves.", "tea.png", 4.0f, 0.5f);
    loot.good.illegal = true;
    loot.good.tags = {"a", "", "b"};
    loot.amount = 12;
    loot.owner = 3;
    loot.mined = true;

    const auto streamed = throughStream(loot);
    EXPECT_EQ(streamed->good, loot.good);
    EXPECT_EQ(streamed->amount, 12);
    EXPECT_EQ(streamed->owner, 3);
    EXPECT_TRUE(streamed->mined);

    LootRow saved;
    loot.toDataTable(saved.table, saved.row, saved.index);
    EXPECT_EQ(saved.row.get<std::string>("tags", ""), "a,,b");
    cp::CargoLoot loaded;
    loaded.fromDataTable(saved.table, saved.row, saved.index);
    EXPECT_EQ(loaded.good.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(loaded.good.illegal);
    EXPECT_TRUE(loaded.mined);
    EXPECT_EQ(loaded.amount, 12);

    cp::CargoLoot plain;
    LootRow empty;
    plain.toDataTable(empty.table, empty.row, empty.index);
    EXPECT_EQ(empty.row.get<std::string>("tags", "x"), "");
}

TEST(ResourceLoot, LosesMinedWhenSavedAndRefusesUnknownMaterials)
{
    cp::ResourceLoot loot;
    loot.mined = true;
    loot.material = Material(4);
    loot.amount = 250;
    EXPECT_TRUE(throughStream(loot)->mined);
    EXPECT_EQ(throughStream(loot)->material, Material(4));

    LootRow saved;
    loot.toDataTable(saved.table, saved.row, saved.index);
    cp::ResourceLoot loaded;
    loaded.fromDataTable(saved.table, saved.row, saved.index);
    EXPECT_FALSE(loaded.mined);
    EXPECT_EQ(loaded.material, Material(4));
    EXPECT_EQ(loaded.amount, 250);

    saved.row.set<int>("material", 9);
    EXPECT_THROW(loaded.fromDataTable(saved.table, saved.row, saved.index), std::invalid_argument);
    EXPECT_EQ(loaded.material, Material(4));
}

TEST(CrewLootAndMoneyLoot, KeepTheirContent)
{
    cp::CrewLoot crewLoot;
    crewLoot.crew.add(3, cp::Crew::CrewMan(CrewProfession::Security));
    EXPECT_EQ(throughStream(crewLoot)->crew.getSize(), 3);
    LootRow saved;
    crewLoot.toDataTable(saved.table, saved.row, saved.index);
    EXPECT_NE(saved.database.findTable("202_" + saved.index.toString() + "_Crew"), nullptr);
    cp::CrewLoot loaded;
    loaded.fromDataTable(saved.table, saved.row, saved.index);
    EXPECT_EQ(loaded.crew.getMembersByProfession(CrewProfession::Security), 3);
    std::unique_ptr<cp::CrewLoot> copy(crewLoot.clone());
    copy->crew.clear();
    EXPECT_EQ(crewLoot.crew.getSize(), 3) << "a deep copy";

    cp::MoneyLoot money;
    money.amount = 777;
    EXPECT_EQ(throughStream(money)->amount, 777);
    LootRow moneyRow;
    cp::MoneyLoot missing;
    missing.amount = 5;
    missing.fromDataTable(moneyRow.table, moneyRow.row, moneyRow.index);
    EXPECT_EQ(missing.amount, 0);
}
