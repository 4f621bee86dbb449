#include "common/entity/simplescriptvalues.h"

#include "common/entity/entity.h"
#include "common/script/userobject.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
