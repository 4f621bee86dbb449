#include "common/entity/interactiontext.h"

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

class InteractionTextTest : public testing::Test
{
protected:
    test::ServerLikeHooks hooks;
    Entity entity;
    cp::InteractionText& text = *static_cast<cp::InteractionText*>(entity.addComponent(cp::InteractionText::Type));
};

TEST_F(InteractionTextTest, SettingMarksEvenTheSameText)
{
    text.setText("Hail");
    text.setSyncState(0);
    text.setText("Hail");
    EXPECT_EQ(text.getSyncState(), 2);
}

TEST_F(InteractionTextTest, StreamAndTableFormsReadWithoutMarking)
{
    DataStream empty;
    cp::InteractionText(nullptr).serialize(empty);
    EXPECT_EQ(empty.size(), 4u);

    cp::InteractionText source(nullptr);
    source.setText("Hail");
    DataStream stream;
    source.writeUpdate(stream);
    text.readUpdate(stream);
    EXPECT_EQ(text.getText(), "Hail");

    DataTable table(nullptr);
    DataRow row = table.newRow();
    text.toDataTable(table, row, ut::uuid());
    cp::InteractionText read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getText(), "Hail");

    DataTable withoutColumn(nullptr);
    text.fromDataTable(withoutColumn, withoutColumn.newRow(), ut::uuid());
    EXPECT_EQ(text.getText(), "");
    EXPECT_EQ(text.getSyncState(), 0);

    std::unique_ptr<cp::BaseComponent> copy(source.clone());
    EXPECT_EQ(static_cast<cp::InteractionText&>(*copy).getText(), "Hail");
}

} // namespace
