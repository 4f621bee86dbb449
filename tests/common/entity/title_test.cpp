#include "common/entity/title.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/util/uuid.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using ut::PluralForm;
using ut::Localization::NamedFormat;

struct TitleWatcher : cp::Title::CallbackReceiver
{
    void onTitleChanged(cp::Title&) override { ++calls; }
    int calls = 0;
};

class TitleTest : public testing::Test
{
protected:
    test::ServerLikeHooks hooks;
    Entity entity;
    cp::Title& title = *static_cast<cp::Title*>(entity.addComponent(cp::Title::Type));
    TitleWatcher watcher;
};

TEST_F(TitleTest, SettersMarkAndNotifyEvenWithoutAChange)
{
    title.registerCallback(&watcher, 0);
    title.setTitle("${name} of ${place}", {{"name", "Vega"}, {"place", "Home"}});
    title.setTitle("${name} of ${place}", {{"name", "Vega"}, {"place", "Home"}});
    EXPECT_EQ(watcher.calls, 2);
    EXPECT_EQ(title.getSyncState(), 2);

    title.setSyncState(0);
    title.setTitleArguments({{"name", "Rigel"}});
    EXPECT_EQ(watcher.calls, 3);
    EXPECT_EQ(title.getSyncState(), 2);
    EXPECT_EQ(title.getTitle(), NamedFormat("${name} of ${place}", {{"name", PluralForm("Rigel")}}));
    EXPECT_EQ(title.getTitleArguments(), (cp::Title::Arguments{{"name", "Rigel"}}));
    EXPECT_EQ(title.getTranslatedTitle(), "Rigel of ${place}");
}

TEST_F(TitleTest, StreamReadAndAssignmentChangeTheTitleSilently)
{
    cp::Title source(nullptr);
    source.setTitle("${a}", {{"a", "x"}});
    DataStream stream;
    source.serialize(stream);

    title.registerCallback(&watcher, 0);
    title.readUpdate(stream);
    EXPECT_EQ(title.getTitleFormat(), source.getTitleFormat());

    cp::Title other(nullptr);
    other.setTitle("other", {});
    title = other;
    EXPECT_EQ(title.getTitle(), NamedFormat("other"));
    EXPECT_EQ(watcher.calls, 0);
    EXPECT_EQ(title.getSyncState(), 0);
}

TEST_F(TitleTest, CloneOwnsItsOwnFormatAndHasNoReceivers)
{
    title.registerCallback(&watcher, 0);
    title.setTitle("${a}", {{"a", "x"}});
    std::unique_ptr<cp::Title> copy(static_cast<cp::Title*>(title.clone()));
    EXPECT_NE(&copy->getTitle(), &title.getTitle());

    copy->setTitle("changed", {});
    EXPECT_EQ(title.getTitle(), NamedFormat("${a}", {{"a", PluralForm("x")}}));
    EXPECT_EQ(watcher.calls, 1);
}

TEST_F(TitleTest, TableFormKeepsKeysAndTextsOfTheValues)
{
    title.setTitle("${a} ${b}", {{"a", "x"}, {"b", "y"}});
    DataTable table(nullptr);
    DataRow row = table.newRow();
    title.toDataTable(table, row, ut::uuid());
    EXPECT_EQ(row.get<std::string>("title", ""), "${a} ${b}");
    EXPECT_EQ(row.get<std::string>("title_keys", ""), "a|b");
    EXPECT_EQ(row.get<std::string>("title_args", ""), "x|y");

    cp::Title read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getTitle(), NamedFormat("${a} ${b}", {{"a", PluralForm("x")}, {"b", PluralForm("y")}}));
}

TEST_F(TitleTest, TableReadDropsValuesThatCannotBeMatched)
{
    struct Case
    {
        const char* name;
        const char* keys;
        const char* texts;
        cp::Title::Arguments expected;
    };
    const Case cases[] = {
        {"no values", "", "", {}},
        {"a '|' inside a text", "a|b", "x|y|z", {}},
        {"empty keys are dropped", "|a||b", "w|x|v|y", {{"a", "x"}, {"b", "y"}}},
    };
    for (const auto& c : cases)
    {
        DataTable table(nullptr);
        DataRow row = table.newRow();
        row.set("title", std::string("kept"));
        row.set("title_keys", std::string(c.keys));
        row.set("title_args", std::string(c.texts));
        title.setTitle("old", {{"old", "old"}});

        title.fromDataTable(table, row, ut::uuid());
        EXPECT_EQ(title.getTitle().text, "kept") << c.name;
        EXPECT_EQ(title.getTitleArguments(), c.expected) << c.name;
    }

    DataTable empty(nullptr);
    title.fromDataTable(empty, empty.newRow(), ut::uuid());
    EXPECT_EQ(title.getTitle(), NamedFormat());
}

} // namespace
