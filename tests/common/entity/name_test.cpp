#include "common/entity/name.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/util/uuid.h"
#include "tests/common/entity/testhooks.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Records every rename it hears of as "<tag>: <previous> -> <current>".
struct NameWatcher : cp::Name::CallbackReceiver
{
    NameWatcher(std::vector<std::string>& heard, std::string tag) : heard(heard), tag(std::move(tag)) {}
    void onNameChanged(cp::Name& component, const std::string& previousName) override
    {
        heard.push_back(tag + ": " + previousName + " -> " + component.getName());
    }
    std::vector<std::string>& heard;
    std::string tag;
};

class NameTest : public testing::Test
{
protected:
    test::ServerLikeHooks hooks;
    Entity entity;
    cp::Name& name = *static_cast<cp::Name*>(entity.addComponent(cp::Name::Type));
    std::vector<std::string> heard;
};

TEST_F(NameTest, RenameTellsReceiversInPriorityOrderWithThePreviousName)
{
    // Two receivers of equal priority follow each other by descending address.
    NameWatcher low(heard, "low");
    NameWatcher high(heard, "high");
    NameWatcher first(heard, "first");
    NameWatcher second(heard, "second");
    NameWatcher* upper = &first > &second ? &first : &second;
    NameWatcher* lower = upper == &first ? &second : &first;
    name.registerCallback(&low, -5);
    name.registerCallback(lower, 3);
    name.registerCallback(&high, 10);
    name.registerCallback(upper, 3);
    name.registerCallback(&high, 10);

    name.setName("Beagle");
    EXPECT_EQ(heard, (std::vector<std::string>{"high:  -> Beagle", upper->tag + ":  -> Beagle",
                                               lower->tag + ":  -> Beagle", "low:  -> Beagle"}));
    EXPECT_EQ(name.getSyncState(), 2);
}

TEST_F(NameTest, TheCurrentNameAgainChangesNothingFromSetterOrStream)
{
    NameWatcher watcher(heard, "w");
    name.setName("Beagle");
    name.setSyncState(0);
    name.registerCallback(&watcher, 0);

    name.setName("Beagle");
    DataStream same;
    same << std::string("Beagle");
    name.deserialize(same);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(name.getSyncState(), 0);

    DataStream other;
    other << std::string("Hound");
    name.readUpdate(other);
    EXPECT_EQ(heard, std::vector<std::string>{"w: Beagle -> Hound"});
    EXPECT_EQ(name.getSyncState(), 2);
}

TEST_F(NameTest, TableReadTellsNobodyAndAMissingColumnGivesTheEmptyName)
{
    NameWatcher watcher(heard, "w");
    name.registerCallback(&watcher, 0);
    DataTable table(nullptr);
    DataRow row = table.newRow();
    cp::Name saved(nullptr);
    saved.setName("Beagle");
    saved.toDataTable(table, row, ut::uuid());

    name.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(name.getName(), "Beagle");

    DataTable empty(nullptr);
    name.fromDataTable(empty, empty.newRow(), ut::uuid());
    EXPECT_EQ(name.getName(), "");

    DataTable wrong(nullptr);
    DataRow wrongRow = wrong.newRow();
    wrongRow.set("name", 5);
    name.setName("Beagle");
    heard.clear();
    name.setSyncState(0);
    test::LogCapture errors(test::LogCapture::error);
    name.fromDataTable(wrong, wrongRow, ut::uuid());
    EXPECT_EQ(name.getName(), "");
    EXPECT_EQ(test::countOf(errors.text(), "Warning: Exception while reading name from data column: "), 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(name.getSyncState(), 0);
}

TEST_F(NameTest, StreamFormIsTheTextAndACloneHasNoReceivers)
{
    NameWatcher watcher(heard, "w");
    name.registerCallback(&watcher, 0);
    name.setName("Beagle");
    DataStream stream;
    name.writeUpdate(stream);
    EXPECT_EQ(stream.size(), 4u + 6u);

    std::unique_ptr<cp::Name> copy(static_cast<cp::Name*>(name.clone()));
    EXPECT_EQ(copy->getName(), "Beagle");
    EXPECT_EQ(copy->getEntity(), nullptr);
    copy->setName("Hound");
    EXPECT_EQ(heard.size(), 1u);
}

} // namespace
