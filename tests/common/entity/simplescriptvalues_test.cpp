#include "common/entity/simplescriptvalues.h"

#include "common/data/database.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/scripts.h"
#include "common/script/userobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using cp::SimpleScriptValues;

TEST(SimpleScriptValues, StoresPlainValuesAndNilRemovesButObjectsAreIgnored)
{
    SimpleScriptValues values(nullptr);
    EXPECT_FALSE(values.hasValue("a"));
    EXPECT_TRUE(values.getValue("a") == LuaValue());

    const LuaValue plain[] = {-1, 2u, 0.5, true, "text"};
    for (const auto& value : plain)
    {
        values.setValue("a", 7);
        values.setValue("a", value);
        EXPECT_TRUE(values.getValue("a") == value) << value;
        EXPECT_EQ(values.getValue("a").which(), value.which()) << value;
    }

    UserObject object;
    values.setValue("a", LuaValue(&object));
    EXPECT_TRUE(values.getValue("a") == "text");
    values.setValue("b", LuaValue(&object));
    EXPECT_FALSE(values.hasValue("b"));

    values.setValue("a", LuaValue());
    EXPECT_FALSE(values.hasValue("a"));
    values.setValue("a", LuaValue());
    EXPECT_EQ(values.getSyncState(), 0);
}

TEST(SimpleScriptValues, ReplacesAllValuesByCopyOrByMove)
{
    SimpleScriptValues values(nullptr);
    values.setValue("old", 1);
    SimpleScriptValues::Values replacement{{"x", LuaValue(1)}, {"y", LuaValue("z")}};
    values.setValues(replacement);
    EXPECT_EQ(replacement.size(), 2u);
    EXPECT_EQ(values.getValues().size(), 2u);
    EXPECT_FALSE(values.hasValue("old"));

    SimpleScriptValues::Values moved{{"m", LuaValue(3)}};
    values.setValues(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(values.getValue("m") == 3);
    values.setValues(SimpleScriptValues::Values());
    EXPECT_TRUE(values.getValues().empty());
}

TEST(SimpleScriptValues, CloneHoldsItsOwnCopyAndEntityReadsThroughIt)
{
    Entity entity;
    auto values = static_cast<SimpleScriptValues*>(entity.addComponent(SimpleScriptValues::Type));
    values->setValue("name", "ship");
    EXPECT_TRUE(entity.getValue("name") == "ship");
    EXPECT_TRUE(entity.getValue("missing") == LuaValue());
    EXPECT_TRUE(Entity().getValue("name") == LuaValue());

    std::unique_ptr<SimpleScriptValues> copy(static_cast<SimpleScriptValues*>(values->clone()));
    EXPECT_EQ(copy->getEntity(), nullptr);
    copy->setValue("name", "other");
    EXPECT_TRUE(values->getValue("name") == "ship");
    EXPECT_TRUE(copy->getValue("name") == "other");
}

TEST(SimpleScriptValues, TableFormIsOneRowPerValueInNameOrder)
{
    DataBase database;
    DataTable& entities = *database.createTable("entities");
    DataRow row = entities.newRow();
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");
    const std::string name = "17_01234567-89ab-cdef-0123-456789abcdef_ScriptValues";

    SimpleScriptValues values(nullptr);
    values.setValue("b", 2.5);
    values.setValue("a", "text");
    values.toDataTable(entities, row, id);
    const DataTable& table = *database.getTable(name);
    ASSERT_EQ(table.getNumRows(), 2u);
    EXPECT_EQ(const_cast<DataTable&>(table).getRow(0u).get<std::string>("name", ""), "a");
    EXPECT_EQ(const_cast<DataTable&>(table).getRow(1u).get<std::string>("name", ""), "b");
    EXPECT_TRUE(entities.getColumnNames().empty()) << "nothing goes into the entity's row";
    EXPECT_THROW(values.toDataTable(entities, row, id), std::runtime_error);

    SimpleScriptValues read(nullptr);
    read.setValue("kept", 1);
    read.setValue("a", 0);
    read.fromDataTable(entities, row, id);
    EXPECT_EQ(read.getValues().size(), 3u);
    EXPECT_TRUE(read.getValue("a") == "text");
    EXPECT_TRUE(read.getValue("b") == 2.5);
    EXPECT_TRUE(read.getValue("kept") == 1);

    // An entity without values still gets its table.
    SimpleScriptValues empty(nullptr);
    const ut::uuid other = ut::uuid::random();
    empty.toDataTable(entities, row, other);
    SimpleScriptValues emptyRead(nullptr);
    emptyRead.fromDataTable(entities, row, other);
    EXPECT_TRUE(emptyRead.getValues().empty());

    EXPECT_THROW(emptyRead.fromDataTable(entities, row, ut::uuid::random()), std::runtime_error);
}

TEST(SimpleScriptValues, ReadingSkipsNamelessRowsAndALaterRowWins)
{
    DataBase database;
    DataTable& entities = *database.createTable("entities");
    DataRow row = entities.newRow();
    const ut::uuid id = ut::uuid::random();
    DataTable& table = *database.createTable(cp::componentTableName(17, id, "ScriptValues"));
    struct Row
    {
        const char* name;
        LuaValue value;
    };
    for (const Row& r : {Row{"x", 1}, Row{"", 2}, Row{"x", 3}, Row{"y", "s"}})
    {
        DataRow added = table.newRow();
        added.set<std::string>("name", r.name);
        r.value.writeColumns(added, "");
    }
    SimpleScriptValues values(nullptr);
    values.fromDataTable(entities, row, id);
    EXPECT_EQ(values.getValues().size(), 2u);
    EXPECT_TRUE(values.getValue("x") == 3);
    EXPECT_TRUE(values.getValue("y") == "s");
}

} // namespace
