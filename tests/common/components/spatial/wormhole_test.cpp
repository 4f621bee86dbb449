#include "common/components/spatial/wormhole.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

std::vector<unsigned char> bytesOf(const cp::WormHole& wormhole)
{
    DataStream out;
    wormhole.serialize(out);
    const auto* begin = static_cast<const unsigned char*>(out.data());
    return {begin, begin + out.size()};
}

TEST(WormHole, NewWormholeIsTwentyBytes)
{
    // Coordinates, passage size, one-way, colour (b, g, r, a), visual size,
    // visible, simplified, set for deletion.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(bytesOf(cp::WormHole(nullptr)), expected);
}

TEST(WormHole, BinaryFormRoundTripsWithoutTheRuntimeSwitches)
{
    cp::WormHole original(nullptr);
    original.setTargetCoordinates(12, -34);
    original.passageSize = 150.0f;
    original.oneWay = true;
    original.color = Color(0x80102030u);
    original.visualSize = 90.0f;
    original.visible = false;
    original.simplifiedVisuals = true;
    original.setForDeletion = true;
    original.enabled = false;
    original.deletionConfirmed = true;

    DataStream stream;
    original.serialize(stream);
    cp::WormHole read(nullptr);
    read.deserialize(stream);
    EXPECT_EQ(bytesOf(read), bytesOf(original));
    EXPECT_EQ(read.getTargetCoordinates(), Coordinates(12, -34));
    EXPECT_EQ(read.color.toInt(), 0x80102030u);
    EXPECT_TRUE(read.enabled);
    EXPECT_FALSE(read.deletionConfirmed);

    std::unique_ptr<cp::BaseComponent> copy(original.clone());
    const auto& clone = static_cast<const cp::WormHole&>(*copy);
    EXPECT_EQ(bytesOf(clone), bytesOf(original));
    EXPECT_FALSE(clone.enabled);
    EXPECT_TRUE(clone.deletionConfirmed);
}

TEST(WormHole, ReadCoordinatesAreClampedIntoTheGalaxy)
{
    DataStream in;
    in << int16_t(600) << int16_t(-1000);
    const std::vector<unsigned char> rest = bytesOf(cp::WormHole(nullptr));
    in.write(rest.data() + 4, 16);
    cp::WormHole read(nullptr);
    read.deserialize(in);
    EXPECT_EQ(read.getTargetCoordinates(), Coordinates(500, -499));

    read.setTargetCoordinates(-700, 501);
    EXPECT_EQ(read.getTargetCoordinates(), Coordinates(-499, 500));
}

TEST(WormHole, TruncatedStreamChangesNothing)
{
    cp::WormHole source(nullptr);
    source.setTargetCoordinates(5, 6);
    source.passageSize = 3.0f;
    DataStream in;
    source.serialize(in);
    in.resize(15);
    cp::WormHole read(nullptr);
    EXPECT_THROW(read.deserialize(in), std::out_of_range);
    EXPECT_EQ(bytesOf(read), bytesOf(cp::WormHole(nullptr)));
}

TEST(WormHole, TwoWayWormholeOnTheServerGoesOnlyOnceConfirmed)
{
    struct Case
    {
        const char* what;
        bool client, server, inScene, oneWay;
        bool answer, marked;
    };
    const Case cases[] = {
        {"server, two-way", false, true, true, false, false, true},
        {"server, one-way", false, true, true, true, true, false},
        {"client", true, false, true, false, true, false},
        {"other scene", false, false, true, false, false, true},
        {"no scene", false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        test::FakeScene scene;
        scene.onClient = c.client;
        scene.serverSector = c.server;
        Entity entity;
        entity.setIndex(ut::uuid::random());
        auto* wormhole = static_cast<cp::WormHole*>(entity.addComponent(cp::WormHole(nullptr)));
        wormhole->oneWay = c.oneWay;
        if (c.inScene)
            scene.addEntity(entity);
        EXPECT_EQ(entity.canBeDeleted(), c.answer) << c.what;
        EXPECT_EQ(wormhole->setForDeletion, c.marked) << c.what;
        if (c.marked)
        {
            wormhole->deletionConfirmed = true;
            EXPECT_TRUE(entity.canBeDeleted()) << c.what;
        }
        if (c.inScene)
            scene.removeEntity(entity);
    }
}

TEST(WormHole, TableFormRoundTripsAndHasItsOwnReadDefaults)
{
    DataTable table(nullptr);
    DataRow empty = table.newRow();
    cp::WormHole fromEmpty(nullptr);
    fromEmpty.enabled = false;
    fromEmpty.fromDataTable(table, empty, {});
    EXPECT_EQ(fromEmpty.getTargetCoordinates(), Coordinates(0, 0));
    EXPECT_EQ(fromEmpty.color.toInt(), 0xff00ffffu);
    EXPECT_TRUE(fromEmpty.oneWay);
    EXPECT_FALSE(fromEmpty.visible);
    EXPECT_FALSE(fromEmpty.enabled);

    cp::WormHole original(nullptr);
    original.setTargetCoordinates(-7, 400);
    original.passageSize = 20.0f;
    original.visualSize = 30.0f;
    original.color = Color(0x11223344u);
    original.simplifiedVisuals = true;
    original.setForDeletion = true;
    DataRow row = table.newRow();
    original.toDataTable(table, row, {});
    cp::WormHole read(nullptr);
    read.fromDataTable(table, row, {});
    EXPECT_EQ(bytesOf(read), bytesOf(original));
}

TEST(WormHole, BadTableCellsFallBackToTheirDefaults)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    row.set("dest_x", 3.5f);
    row.set("dest_y", 900);
    row.set("one_way", std::string("no"));
    test::LogCapture errors(test::LogCapture::error);
    cp::WormHole read(nullptr);
    read.fromDataTable(table, row, {});
    EXPECT_EQ(read.getTargetCoordinates(), Coordinates(0, 500));
    EXPECT_TRUE(read.oneWay);
    EXPECT_EQ(test::countOf(errors.text(), "Warning: Exception while reading dest_x from data column"), 1);
    EXPECT_EQ(test::countOf(errors.text(), "Warning: Exception while reading one_way from data column"), 1);
}

} // namespace
