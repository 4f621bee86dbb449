#include "common/components/spatial/dockingpartner.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace
{

const ut::uuid stationId("01234567-89ab-cdef-0123-456789abcdef");
const ut::uuid otherId("fedcba98-7654-3210-fedc-ba9876543210");

DataStream bytesOf(const cp::DockingPartner& component)
{
    DataStream out;
    component.serialize(out);
    return out;
}

TEST(DockingPartner, BinaryFormIsAFlagThenIdAndLocalPosition)
{
    cp::DockingPartner free(nullptr);
    DataStream empty = bytesOf(free);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(static_cast<const unsigned char*>(empty.data())[0], 0);

    cp::DockingPartner docked(nullptr);
    docked.setPartner(stationId, {1.0f, -2.0f, 0.5f});
    DataStream full = bytesOf(docked);
    ASSERT_EQ(full.size(), 29u);
    const auto* bytes = static_cast<const unsigned char*>(full.data());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(std::memcmp(bytes + 1, stationId.data, 16), 0);
    float position[3];
    std::memcpy(position, bytes + 17, 12);
    EXPECT_EQ(position[1], -2.0f);

    DataStream update;
    docked.writeUpdate(update);
    EXPECT_EQ(update, full);

    cp::DockingPartner read(nullptr);
    read.deserialize(full);
    ASSERT_NE(read.getPartner(), nullptr);
    EXPECT_EQ(read.getPartner()->id, stationId);
    EXPECT_EQ(read.getPartner()->localPosition, glm::vec3(1.0f, -2.0f, 0.5f));

    read.readUpdate(empty);
    EXPECT_EQ(read.getPartner(), nullptr);
}

TEST(DockingPartner, AnyNonZeroFlagReadsARecord)
{
    DataStream in = bytesOf([] {
        cp::DockingPartner docked(nullptr);
        docked.setPartner(stationId, {3.0f, 0.0f, 0.0f});
        return docked;
    }());
    static_cast<unsigned char*>(in.data())[0] = 2;
    cp::DockingPartner read(nullptr);
    read.deserialize(in);
    ASSERT_NE(read.getPartner(), nullptr);
    EXPECT_EQ(read.getPartner()->id, stationId);
}

TEST(DockingPartner, TruncatedStreamLeavesTheRecordAsItWas)
{
    DataStream in = bytesOf([] {
        cp::DockingPartner docked(nullptr);
        docked.setPartner(otherId, {3.0f, 0.0f, 0.0f});
        return docked;
    }());
    in.resize(20);
    cp::DockingPartner read(nullptr);
    read.setPartner(stationId, {1.0f, 1.0f, 1.0f});
    EXPECT_THROW(read.deserialize(in), std::out_of_range);
    EXPECT_EQ(read.getPartner()->id, stationId);
    EXPECT_EQ(read.getPartner()->localPosition, glm::vec3(1.0f));
}

TEST(DockingPartner, EveryCreationChangeAndDropIsMarkedAsAFullUpdate)
{
    test::MarkRecorder recorder;
    cp::DockingPartner component(nullptr);
    struct Step
    {
        const char* what;
        void (*action)(cp::DockingPartner&);
        size_t marks;
    };
    const Step steps[] = {
        {"id on a free component", [](cp::DockingPartner& c) { c.setPartnerId(stationId); }, 1},
        {"same id", [](cp::DockingPartner& c) { c.setPartnerId(stationId); }, 1},
        {"other id", [](cp::DockingPartner& c) { c.setPartnerId(otherId); }, 2},
        {"new position", [](cp::DockingPartner& c) { c.setPartner(otherId, {1.0f, 0.0f, 0.0f}); }, 3},
        {"same values", [](cp::DockingPartner& c) { c.setPartner(otherId, {1.0f, 0.0f, 0.0f}); }, 3},
        {"drop", [](cp::DockingPartner& c) { c.clearPartner(); }, 4},
        {"drop again", [](cp::DockingPartner& c) { c.clearPartner(); }, 4},
        {"record on a free component", [](cp::DockingPartner& c) { c.setPartner(stationId, {}); }, 5},
        {"nil id on a free component", [](cp::DockingPartner& c) { c.clearPartner(), c.setPartnerId({}); }, 7},
    };
    for (const Step& step : steps)
    {
        step.action(component);
        EXPECT_EQ(recorder.marks.size(), step.marks) << step.what;
    }
    for (const auto& [marked, full] : recorder.marks)
    {
        EXPECT_EQ(marked, &component);
        EXPECT_TRUE(full);
    }
    ASSERT_NE(component.getPartner(), nullptr);
    EXPECT_TRUE(component.getPartner()->id.isNil());
}

TEST(DockingPartner, SettingAnIdKeepsTheLocalPosition)
{
    cp::DockingPartner component(nullptr);
    component.setPartner(stationId, {4.0f, 5.0f, 6.0f});
    component.setPartnerId(otherId);
    EXPECT_EQ(component.getPartner()->localPosition, glm::vec3(4.0f, 5.0f, 6.0f));
}

TEST(DockingPartner, CloneOwnsItsOwnRecord)
{
    cp::DockingPartner original(nullptr);
    original.setPartner(stationId, {1.0f, 2.0f, 3.0f});
    std::unique_ptr<cp::BaseComponent> copy(original.clone());
    auto& clone = static_cast<cp::DockingPartner&>(*copy);
    ASSERT_NE(clone.getPartner(), nullptr);
    EXPECT_EQ(clone.getPartner()->id, stationId);
    EXPECT_NE(clone.getPartner(), original.getPartner());

    clone.setPartnerId(otherId);
    EXPECT_EQ(original.getPartner()->id, stationId);
    clone.clearPartner();
    EXPECT_NE(original.getPartner(), nullptr);

    // Reading into the original does not reach a clone made before.
    std::unique_ptr<cp::BaseComponent> second(original.clone());
    cp::DockingPartner other(nullptr);
    other.setPartner(otherId, {});
    DataStream in = bytesOf(other);
    original.deserialize(in);
    EXPECT_EQ(static_cast<cp::DockingPartner&>(*second).getPartner()->id, stationId);
}

class DockingPartnerTable : public testing::Test
{
protected:
    DockingPartnerTable() : row(table.newRow()) {}

    DataTable table{nullptr};
    DataRow row;
};

TEST_F(DockingPartnerTable, RoundTripsAndWritesNoPositionWithoutPartner)
{
    cp::DockingPartner docked(nullptr);
    docked.setPartner(stationId, {7.0f, 8.0f, 9.0f});
    docked.toDataTable(table, row, {});
    cp::DockingPartner read(nullptr);
    read.fromDataTable(table, row, {});
    ASSERT_NE(read.getPartner(), nullptr);
    EXPECT_EQ(read.getPartner()->id, stationId);
    EXPECT_EQ(read.getPartner()->localPosition, glm::vec3(7.0f, 8.0f, 9.0f));

    DataTable other(nullptr);
    DataRow otherRow = other.newRow();
    cp::DockingPartner nilRecord(nullptr);
    nilRecord.setPartnerId({});
    nilRecord.toDataTable(other, otherRow, {});
    EXPECT_TRUE(other.getColumn("partner"));
    EXPECT_FALSE(other.getColumn("local_position"));
}

TEST_F(DockingPartnerTable, ReadsRowsOfOtherWritersWithDefaults)
{
    struct Case
    {
        const char* what;
        void (*fill)(const DataRow&);
        bool partnered;
        glm::vec3 position;
        const char* warning;
    };
    const Case cases[] = {
        {"nil partner with a position",
         [](const DataRow& r) {
             r.set("partner", ut::uuid());
             r.set("local_position", glm::vec3(1.0f, 2.0f, 3.0f));
         },
         false, {}, nullptr},
        {"partner without position", [](const DataRow& r) { r.set("partner", stationId); }, true, {}, nullptr},
        {"partner as uuid text",
         [](const DataRow& r) { r.set("partner", std::string("01234567-89ab-cdef-0123-456789abcdef")); }, true, {},
         nullptr},
        {"partner as integer", [](const DataRow& r) { r.set("partner", 5); }, false, {},
         "Warning: Exception while reading partner from data column: Cannot convert column type Int32 to uuid, "
         "returning default"},
        {"position of another type",
         [](const DataRow& r) {
             r.set("partner", stationId);
             r.set("local_position", 2.5);
         },
         true, {}, "Warning: Exception while reading local_position from data column"},
    };
    for (const Case& c : cases)
    {
        table.clear();
        DataRow fresh = table.newRow();
        c.fill(fresh);
        cp::DockingPartner read(nullptr);
        read.setPartner(otherId, {9.0f, 9.0f, 9.0f});
        test::LogCapture errors(test::LogCapture::error);
        read.fromDataTable(table, fresh, {});
        EXPECT_EQ(read.getPartner() != nullptr, c.partnered) << c.what;
        if (c.partnered)
        {
            EXPECT_EQ(read.getPartner()->id, stationId) << c.what;
            EXPECT_EQ(read.getPartner()->localPosition, c.position) << c.what;
        }
        if (c.warning)
            EXPECT_NE(errors.text().find(c.warning), std::string::npos) << c.what << ": " << errors.text();
        else
            EXPECT_EQ(errors.text(), "") << c.what;
    }
}

TEST(DockingPartner, EntityReportsThePartnersIdOrNil)
{
    Entity entity;
    EXPECT_TRUE(entity.getDockingPartner().isNil());
    auto* component = static_cast<cp::DockingPartner*>(entity.addComponent(cp::DockingPartner(nullptr)));
    EXPECT_TRUE(entity.getDockingPartner().isNil());
    component->setPartnerId(stationId);
    EXPECT_EQ(entity.getDockingPartner(), stationId);
}

TEST(DockingPartner, UpdatesFromClientsChangeNothing)
{
    cp::DockingPartner component(nullptr);
    component.setPartner(stationId, {1.0f, 2.0f, 3.0f});
    cp::DockingPartner forged(nullptr);
    forged.setPartner(otherId, {});
    DataStream in = bytesOf(forged);
    EXPECT_ANY_THROW(component.readClientUpdate(in, 1));
    EXPECT_EQ(component.getPartner()->id, stationId);
    EXPECT_EQ(in.getReadPosition(), 0);
}

} // namespace
