#include "common/entity/allianceemblem.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

namespace
{

Emblem sampleEmblem()
{
    Emblem emblem(emblemTableLayers);
    emblem[0].icon = "data/textures/icons/anchor.png";
    emblem[0].color = Color(128, 10, 20, 30);
    emblem[1].horizontal_alignment = 2;
    emblem[2].rotation = 3;
    emblem[2].invert = true;
    emblem[3].size = 4;
    emblem[3].highlight = true;
    return emblem;
}

} // namespace

TEST(AllianceEmblem, DefaultEmblemTakes108BytesAndRoundTrips)
{
    DataStream stream;
    stream << Emblem(emblemTableLayers);
    EXPECT_EQ(stream.size(), 108u);

    DataStream sample;
    sample << sampleEmblem();
    Emblem read;
    sample >> read;
    EXPECT_EQ(read, sampleEmblem());
    EXPECT_EQ(read[0].color.toInt(), 0x800a141eu);
}

TEST(AllianceEmblem, ReadingReplacesTheLayers)
{
    for (int count : {0, 2})
    {
        DataStream stream;
        stream << Emblem(count);
        Emblem emblem = sampleEmblem();
        stream >> emblem;
        EXPECT_EQ(emblem, Emblem(count)) << count;
    }
}

TEST(AllianceEmblem, MalformedStreamsLeaveTheEmblemUnchanged)
{
    struct Case
    {
        const char* name;
        DataStream stream;
    };
    Case cases[4];
    cases[0].name = "negative count";
    cases[0].stream << int32_t(-1);
    cases[1].name = "count beyond the data";
    cases[1].stream << int32_t(1'000'000'000) << EmblemLayer();
    cases[2].name = "truncated layer";
    cases[2].stream << int32_t(2) << EmblemLayer() << std::string("data/textures/icons/x.png");
    cases[3].name = "unsafe icon";
    {
        EmblemLayer layer;
        layer.icon = "data/textures/icons/../../../home/secret";
        cases[3].stream << int32_t(1) << layer;
    }
    for (Case& c : cases)
    {
        Emblem emblem = sampleEmblem();
        EXPECT_ANY_THROW(c.stream >> emblem) << c.name;
        EXPECT_EQ(emblem, sampleEmblem()) << c.name;
    }
}

TEST(AllianceEmblem, IconMustBeARelativeNameUnderTheIconFolder)
{
    struct Case
    {
        std::string icon;
        bool safe;
    };
    const Case cases[] = {
        {"", true},
        {"data/textures/icons/anchor.png", true},
        {"data/textures/icons/sub/anchor.png", true},
        {"data/textures/icons/", false},
        {"data/textures/icons/../blocks/x.png", false},
        {"data/textures/icons/./x.png", false},
        {"data/textures/icons//x.png", false},
        {"data/textures/icons\\x.png", false},
        {"/etc/passwd", false},
        {"C:/x.png", false},
        {"data/textures/icons/C:x.png", false},
        {"other/x.png", false},
        {std::string("data/textures/icons/a\0b.png", 27), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeEmblemIcon(c.icon), c.safe) << c.icon;
}

TEST(AllianceEmblem, TableFormRoundTripsUnderThePrefix)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    emblemToRow(row, sampleEmblem(), "emblem");
    EXPECT_TRUE(table.getColumn("emblemicon_1"));
    EXPECT_TRUE(table.getColumn("emblemhighlight_4"));
    EXPECT_FALSE(table.getColumn("emblemicon_5"));

    Emblem read(emblemTableLayers);
    emblemFromRow(row, read, "emblem");
    EXPECT_EQ(read, sampleEmblem());
}

TEST(AllianceEmblem, TableReadGrowsShortEmblemsAndDefaultsMissingColumns)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    Emblem emblem(1);
    emblem[0].size = 9;
    emblemFromRow(row, emblem, "emblem");
    EXPECT_EQ(emblem, Emblem(emblemTableLayers));

    // Layers beyond the fourth stay as they are.
    Emblem longer(6);
    longer[5].rotation = 7;
    emblemFromRow(row, longer, "emblem");
    EXPECT_EQ(longer[5].rotation, 7);
}

TEST(AllianceEmblem, MistypedColumnGivesTheDefaultWithAWarning)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    emblemToRow(row, sampleEmblem(), "emblem");
    table.removeColumn("emblemsize_2");
    row.set("emblemsize_2", std::string("large"));

    test::LogCapture errors(test::LogCapture::error);
    Emblem read(emblemTableLayers);
    emblemFromRow(row, read, "emblem");
    EXPECT_EQ(read[1].size, 1);
    EXPECT_EQ(read[1].horizontal_alignment, 2);
    EXPECT_EQ(read[3].size, 4);
    EXPECT_NE(errors.text().find("Warning: Exception while reading emblemsize_2 from data column: "),
              std::string::npos)
        << errors.text();
}

TEST(AllianceEmblem, LayerOrderMatters)
{
    Emblem a = sampleEmblem();
    Emblem b = a;
    std::swap(b[0], b[1]);
    EXPECT_NE(a, b);
    EXPECT_EQ(Emblem(), Emblem());
}
