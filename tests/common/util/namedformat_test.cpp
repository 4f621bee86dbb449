#include "common/util/namedformat.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <stdexcept>

using ut::PluralForm;
using ut::Localization::NamedFormat;

TEST(NamedFormat, TranslationPutsEachValueInAtItsPlaceholders)
{
    struct Case
    {
        const char* name;
        NamedFormat format;
        const char* translated;
        const char* evaluated;
    };
    const Case cases[] = {
        {"placeholder twice", NamedFormat("${a} and ${a}", {{"a", PluralForm("x")}}), "x and x", "x and x"},
        {"placeholder without value stays", NamedFormat("${a} ${b}", {{"a", PluralForm("x")}}), "x ${b}", "x ${b}"},
        {"value without placeholder", NamedFormat("plain", {{"a", PluralForm("x")}}), "plain", "plain"},
        {"comments leave the translated text only", NamedFormat("Ship ${n} /* hint */", {{"n", PluralForm("A")}}),
         "Ship A", "Ship A /* hint */"},
        {"plural values follow their count", NamedFormat("${n}", {{"n", PluralForm("${i} ship", "${i} ships", 3)}}),
         "3 ships", "${i} ship"},
        {"a later value fills a placeholder that an earlier one brought in",
         NamedFormat("${a}", {{"a", PluralForm("<${b}>")}, {"b", PluralForm("y")}}), "<y>", "<y>"},
        {"empty", NamedFormat(), "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ut::Localization::translate(c.format), c.translated) << c.name;
        EXPECT_EQ(c.format.evaluate(), c.evaluated) << c.name;
    }
}

TEST(NamedFormat, AssigningATextDropsTheValues)
{
    NamedFormat format("${a}", {{"a", PluralForm("x")}});
    format = std::string("plain");
    EXPECT_EQ(format, NamedFormat("plain"));
    EXPECT_FALSE(format.empty());
    EXPECT_TRUE(NamedFormat().empty());
}

TEST(NamedFormat, StreamFormRoundTripsAndReplacesTheFormat)
{
    const NamedFormat format("${a} ${b}", {{"a", PluralForm("one", "many", "ctx", -2)}, {"b", PluralForm("")}});
    DataStream stream;
    stream << format;
    // Text (4 + 9), count (4), then per value its name (4 + 1) and its form
    // (count 4, then three texts: 7 + 8 + 7, resp. 4 + 4 + 4).
    EXPECT_EQ(stream.size(), 13u + 4u + (5u + 4u + 22u) + (5u + 16u));

    NamedFormat read("old", {{"z", PluralForm("z")}});
    stream >> read;
    EXPECT_EQ(read, format);
}

TEST(NamedFormat, MalformedStreamsLeaveTheFormatUnchanged)
{
    DataStream tooMany;
    tooMany << std::string("t") << uint32_t(1000) << std::string("a") << PluralForm("x");
    DataStream truncated;
    truncated << NamedFormat("t", {{"a", PluralForm("x")}, {"b", PluralForm("y")}});
    truncated.resize(truncated.size() - 3);

    for (DataStream* stream : {&tooMany, &truncated})
    {
        const NamedFormat original("kept", {{"k", PluralForm("v")}});
        NamedFormat format = original;
        EXPECT_THROW(*stream >> format, std::out_of_range);
        EXPECT_EQ(format, original);
    }
}
