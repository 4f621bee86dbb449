#include "common/util/textfragment.h"

#include "common/data/datastream.h"
#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "common/util/split.h"

#include <gtest/gtest.h>

#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const Color white(0xFFFFFFFFu);
const Color red(0xFFFF0000u);
const Color green(0xFF00FF00u);

// The colour markup rule stated plainly: cut the whole text at every
// occurrence of its first mark, then treat every piece the same way.
void referenceSplit(std::vector<TextFragment>& out, const TextFragment& f, const Color& reset)
{
    size_t p = f.text.find("\\c(");
    size_t q = p == std::string::npos ? p : f.text.find(')', p + 3);
    if (q == std::string::npos)
    {
        out.push_back(f);
        return;
    }
    std::string c = f.text.substr(p + 3, q - p - 3);
    if (c.size() == 3)
        c = std::string("ff") + c[0] + c[0] + c[1] + c[1] + c[2] + c[2];
    else if (c.empty())
    {
        std::ostringstream hex;
        hex << std::hex << reset.toInt();
        c = hex.str();
    }
    std::istringstream in(c);
    in.imbue(std::locale::classic());
    unsigned int value = 0;
    if (!(in >> std::hex >> value))
    {
        out.push_back(f);
        return;
    }
    auto pieces = ut::splitAt(f.text, f.text.substr(p, q - p + 1));
    referenceSplit(out, TextFragment(pieces[0], f.color, f.bold, f.italic, f.linkType), reset);
    for (size_t i = 1; i < pieces.size(); ++i)
        referenceSplit(out, TextFragment(pieces[i], Color(uint32_t(value)), f.bold, f.italic, f.linkType), reset);
}

std::vector<TextFragment> split(const std::string& text, Color color = white)
{
    std::vector<TextFragment> out;
    splitColorMarkup(out, TextFragment(text, color));
    return out;
}

std::string describe(const std::vector<TextFragment>& fragments)
{
    std::ostringstream text;
    for (const auto& f : fragments)
        text << '[' << f.text << "|" << std::hex << f.color.toInt() << std::dec << ']';
    return text.str();
}

} // namespace

TEST(TextFragment, DefaultsToPlainLightGrey)
{
    TextFragment hello("hello");
    EXPECT_EQ(hello.color.toInt(), 0xFFE0E0E0u);
    EXPECT_FALSE(hello.bold);
    EXPECT_FALSE(hello.italic);
    EXPECT_EQ(hello.linkType, 0);

    TextFragment link("[Ship]", red, true, false, 1);
    EXPECT_NE(link, TextFragment("[Ship]", red, true, false, 0));
    EXPECT_NE(link, TextFragment("[Ship]", green, true, false, 1));
    EXPECT_EQ(link, TextFragment("[Ship]", red, true, false, 1));
}

TEST(TextFragment, StreamFormRoundTrips)
{
    const TextFragment fragments[] = {TextFragment(""), TextFragment("[Ship]", Color(0x80123456u), true, false, 1),
                                      TextFragment("ü", red, false, true, -7)};
    DataStream stream;
    stream << fragments[0];
    EXPECT_EQ(stream.size(), 14u);
    stream << fragments[1] << fragments[2];
    const unsigned char* bytes = static_cast<const unsigned char*>(stream.data());
    EXPECT_EQ(bytes[14 + 2], 0x56); // colour bytes b, g, r, a
    EXPECT_EQ(bytes[14 + 5], 0x80);
    for (const auto& fragment : fragments)
    {
        TextFragment back("stale");
        stream >> back;
        EXPECT_EQ(back, fragment);
    }
    TextFragment past;
    EXPECT_THROW(stream >> past, std::out_of_range);
}

TEST(ColorMarkup, CutsAtMarksAndColoursEachPieceByTheMarkBeforeIt)
{
    struct Case
    {
        const char* text;
        const char* fragments;
    };
    const Case cases[] = {
        {"no marks here", "[no marks here|ffffffff]"},
        {"a\\c(ffff0000)b\\c(ff00ff00)c", "[a|ffffffff][b|ffff0000][c|ff00ff00]"},
        {"a\\c()b", "[a|ffffffff][b|ffe0e0e0]"},
        {"\\c(f00)", "[|ffffffff][|ffff0000]"},
        {"a\\c(green)b\\c(f00)c", "[a\\c(green)b\\c(f00)c|ffffffff]"},
        {"x\\c(red)y", "[x|ffffffff][y|ff]"},
        {"a\\c(f00)b\\c(f00)c", "[a|ffffffff][b|ffff0000][c|ffff0000]"},
        {"six \\c(ff0000)digits", "[six |ffffffff][digits|ff0000]"},
        {"open \\c(f00 never closed", "[open \\c(f00 never closed|ffffffff]"},
        {"a\\c(f00)b\\c(0f0)c\\c(f00)d", "[a|ffffffff][b|ffff0000][c|ff00ff00][d|ffff0000]"},
        {"\\c(f00)a\\c(b\\c(f00)c", "[|ffffffff][a\\c(b|ffff0000][c|ffff0000]"},
        {"line\n\\c(0f0)break", "[line\n|ffffffff][break|ff00ff00]"},
        {"big \\c(1ffffffff)x", "[big \\c(1ffffffff)x|ffffffff]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(split(c.text)), c.fragments) << c.text;
}

TEST(ColorMarkup, EmptyMarkTakesTheGivenResetColourAndKeepsFlags)
{
    std::vector<TextFragment> out;
    splitColorMarkup(out, TextFragment("a\\c(f00)b\\c()c", white, true, true, 4), Color(0xFF123456u));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2], TextFragment("c", Color(0xFF123456u), true, true, 4));
    EXPECT_EQ(out[1], TextFragment("b", red, true, true, 4));
}

TEST(ColorMarkup, AgreesWithThePlainRuleOnRandomTexts)
{
    const std::string alphabet = "\\\\\\cccc(((())))f0a 1g";
    std::mt19937 engine(20240601);
    for (int round = 0; round < 4000; ++round)
    {
        std::string text;
        size_t length = engine() % 48;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[engine() % alphabet.size()];
        // Sprinkle whole marks so that cuts happen often.
        for (int i = 0; i < 3; ++i)
        {
            const char* marks[] = {"\\c(f00)", "\\c()", "\\c(0f0)", "\\c(ff00ff00)", "\\c(g)"};
            text.insert(engine() % (text.size() + 1), marks[engine() % 5]);
        }
        TextFragment input(text, Color(0xFF0000FFu), round % 2 == 0, round % 3 == 0, round % 5);
        std::vector<TextFragment> expected, actual = {TextFragment("kept")};
        expected.push_back(TextFragment("kept"));
        referenceSplit(expected, input, green);
        splitColorMarkup(actual, input, green);
        ASSERT_EQ(describe(actual), describe(expected)) << text;
        ASSERT_EQ(actual, expected) << text;
    }
}

TEST(ColorMarkup, ManyDistinctOrNestedMarksNeedNeitherRecursionNorRescans)
{
    // Every mark differs, so each cut leaves the rest of the line to cut again.
    std::string line;
    for (int i = 0; i < 100000; ++i)
    {
        char mark[24];
        std::snprintf(mark, sizeof(mark), "\\c(ff%06x)x", i);
        line += mark;
    }
    auto out = split(line);
    ASSERT_EQ(out.size(), 100001u);
    EXPECT_EQ(out[0].text, "");
    EXPECT_EQ(out[100000].color.toInt(), 0xFF01869Fu);
    EXPECT_EQ(out[100000].text, "x");

    // Openings without a close of their own: one long mark, nothing to recurse into.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "\\c(";
    nested += "f00)";
    EXPECT_EQ(split(nested).size(), 1u);
}

TEST(FormatTextFragments, OnlyTranslatesWithoutArguments)
{
    std::vector<TextFragment> in = {TextFragment("100%% sure /* fragment test */", red, true, false, 2)};
    auto out = formatTextFragments(in, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], TextFragment("100%% sure", red, true, false, 2));
}

TEST(FormatTextFragments, DistributesArgumentsOverTheFragmentsInOrder)
{
    std::vector<TextFragment> in = {TextFragment("Sector %1%"), TextFragment("owned by %1%"),
                                    TextFragment("at 50%%")};
    auto two = formatTextFragments(in, {ut::PluralForm("(3:4)"), ut::PluralForm("${i} faction", "${i} factions", 2)});
    EXPECT_EQ(two[0].text, "Sector (3:4)");
    EXPECT_EQ(two[1].text, "owned by 2 factions");
    EXPECT_EQ(two[2].text, "at 50%%"); // no arguments left: not read as a format

    auto one = formatTextFragments(in, {ut::PluralForm("(3:4)")});
    EXPECT_EQ(one[0].text, "Sector (3:4)");
    EXPECT_EQ(one[1].text, "owned by %1%");

    // A fragment without placeholders, while arguments remain, is formatted.
    auto plain = formatTextFragments({TextFragment("at 50%%"), TextFragment("%s")}, {ut::PluralForm("x")});
    EXPECT_EQ(plain[0].text, "at 50%");
    EXPECT_EQ(plain[1].text, "x");
}

TEST(FormatTextFragments, LogsAMalformedFormatAndGoesOn)
{
    std::ostringstream captured;
    ut::LogSinks::instance().addInfoSink(&captured);
    std::vector<TextFragment> in = {TextFragment("broken %1"), TextFragment("fine %1%")};
    auto out = formatTextFragments(in, {ut::PluralForm("a"), ut::PluralForm("b")});
    ut::LogSinks::instance().removeInfoSink(&captured);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "broken %1");
    EXPECT_EQ(out[1].text, "fine a");
    std::string log = captured.str();
    EXPECT_EQ(log.find("Format error in Text collection: broken %1 "), 0u) << log;
    EXPECT_EQ(log.find("Format error", 1), std::string::npos) << log;
}

TEST(FormatTextFragments, AHugeWidthIsRefusedLikeAMalformedFormat)
{
    std::ostringstream captured;
    ut::LogSinks::instance().addInfoSink(&captured);
    std::vector<TextFragment> in = {TextFragment("%033103312s"), TextFragment("fine %1%")};
    auto out = formatTextFragments(in, {ut::PluralForm("a"), ut::PluralForm("b")});
    ut::LogSinks::instance().removeInfoSink(&captured);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "%033103312s");
    EXPECT_EQ(out[1].text, "fine a");
    EXPECT_EQ(captured.str().find("Format error in Text collection: %033103312s "), 0u) << captured.str();
}
