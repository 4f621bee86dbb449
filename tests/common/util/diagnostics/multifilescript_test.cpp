#include "common/util/diagnostics/multifilescript.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace
{

const std::string chunk = "[string \"mfl_0.lua\"]";

class MultiFileScriptTest : public testing::Test
{
protected:
    fs::path write(const std::string& name, const std::string& content)
    {
        fs::path path = fs::path(folder.path()) / name;
        std::ofstream(path.string(), std::ios::binary) << content;
        return path;
    }

    std::string repeated(const std::string& line, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += line;
        return text;
    }

    test::TempFolder folder;
};

void expectSegments(const ut::MultiFileScript& script, const std::vector<ut::MultiFileScript::Segment>& expected)
{
    ASSERT_EQ(script.segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(script.segments[i].endLine, expected[i].endLine) << i;
        EXPECT_EQ(script.segments[i].file, expected[i].file) << i;
        EXPECT_EQ(script.segments[i].lineOffset, expected[i].lineOffset) << i;
    }
}

} // namespace

TEST(MultiFileScript, SplitsOffAFinalReturnLineOnly)
{
    struct Case
    {
        const char* text;
        bool split;
        const char* body;
        const char* returnLine;
    };
    const Case cases[] = {
        {"a = 1\nreturn a\n", true, "a = 1\n", "return a\n"},
        {"a = 1\n \treturn a  \n\n  \n", true, "a = 1\n", " \treturn a  \n\n  \n"},
        {"return 1", true, "", "return 1"},
        {"x()\nreturn\n", false, "", ""},
        {"x()\nreturn(a)\n", false, "", ""},
        {"return a\nx()\n", false, "", ""},
        {"x()\nreturned = 1\n", false, "", ""},
        {"\n\n  \n", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases)
    {
        std::string body = "untouched";
        std::string returnLine = "untouched";
        EXPECT_EQ(ut::MultiFileScript::splitFinalReturn(c.text, body, returnLine), c.split) << c.text;
        EXPECT_EQ(body, c.split ? c.body : "untouched") << c.text;
        EXPECT_EQ(returnLine, c.split ? c.returnLine : "untouched") << c.text;
    }
}

TEST_F(MultiFileScriptTest, MovesTheFirstFilesReturnLineToTheEndAndMapsItBack)
{
    fs::path a = write("a.lua", "a = 1\nreturn a\n");
    fs::path b = write("b.lua", "b = 2");
    ut::MultiFileScript script(chunk, {a, b});

    EXPECT_EQ(script.text, "a = 1\n\nb = 2\nreturn a\n\n");
    EXPECT_EQ(script.lineCount, 5u);
    expectSegments(script, {{3, a, 0}, {4, b, 0}, {6, a, 1}});

    struct Case
    {
        std::uint64_t line;
        std::uint64_t fileLine;
        fs::path file;
    };
    const Case cases[] = {{1, 1, a}, {2, 2, a}, {3, 1, b}, {4, 2, a}, {5, 3, a}, {6, 0, {}}, {1000, 0, {}}};
    for (const auto& c : cases)
    {
        auto [fileLine, file] = script.findLine(c.line);
        EXPECT_EQ(fileLine, c.fileLine) << c.line;
        EXPECT_EQ(file, c.file) << c.line;
    }

    EXPECT_EQ(script.rewriteMessage(chunk + ":4: attempt to call global 'f' (a nil value)"),
              a.string() + ":2: attempt to call global 'f' (a nil value)");
    EXPECT_EQ(script.rewriteMessage(chunk + ":3: bad\nstack traceback:\n\t[C]: in function 'error'\n\t" + chunk +
                                    ":3: in function <" + chunk + ":1>\n\t" + chunk + ":4: in main chunk"),
              b.string() + ":1: bad\nstack traceback:\n\t[C]: in function 'error'\n\t" + b.string() +
                  ":1: in function <" + a.string() + ":1>\n\t" + a.string() + ":2: in main chunk");
}

TEST_F(MultiFileScriptTest, AReturnOnlyFirstFileLeavesAnEmptyBodyLine)
{
    fs::path a = write("a.lua", "return 1");
    fs::path b = write("b.lua", "b = 2\n");
    ut::MultiFileScript script(chunk, {a, b});
    EXPECT_EQ(script.text, "\nb = 2\n\nreturn 1\n");
    expectSegments(script, {{2, a, 0}, {4, b, 0}, {5, a, 0}});
    EXPECT_EQ(script.findLine(4), std::make_pair(std::uint64_t(1), a));
}

TEST_F(MultiFileScriptTest, FilesWithoutFinalReturnKeepTheirOrderAndLines)
{
    fs::path a = write("a.lua", "x = 1\ny = 2");
    fs::path b = write("b.lua", "z = 3\n");
    fs::path c = write("c.lua", "");
    ut::MultiFileScript script(chunk, {a, b, c});
    EXPECT_EQ(script.text, "x = 1\ny = 2\nz = 3\n\n\n");
    EXPECT_EQ(script.lineCount, 5u);
    expectSegments(script, {{3, a, 0}, {5, b, 0}, {6, c, 0}});
    EXPECT_EQ(script.findLine(2), std::make_pair(std::uint64_t(2), a));
    EXPECT_EQ(script.findLine(3), std::make_pair(std::uint64_t(1), b));
    EXPECT_EQ(script.findLine(5), std::make_pair(std::uint64_t(1), c));
}

TEST_F(MultiFileScriptTest, RewritesLineTwelveWithoutTouchingLineOneHundredTwentyThree)
{
    fs::path a = write("a.lua", repeated("x()\n", 100));
    fs::path b = write("b.lua", repeated("y()\n", 50));
    ut::MultiFileScript script(chunk, {a, b});
    EXPECT_EQ(script.rewriteMessage("at " + chunk + ":12: and at " + chunk + ":123: and " + chunk + ":12"),
              "at " + a.string() + ":12: and at " + b.string() + ":22: and " + a.string() + ":12");
}

TEST_F(MultiFileScriptTest, UnmappedReferencesOnlyGetTheFirstFilesName)
{
    fs::path a = write("a.lua", "x()\n");
    ut::MultiFileScript script(chunk, {a});
    const std::string digits(30, '9');
    struct Case
    {
        std::string message;
        std::string expected;
    };
    const Case cases[] = {
        {chunk + ":0: zero", a.string() + ":0: zero"},
        {chunk + ": no digits", a.string() + ": no digits"},
        {"in " + chunk, "in " + a.string()},
        {chunk + ":99: beyond", a.string() + ":99: beyond"},
        {chunk + ":18446744073709551616: too big", a.string() + ":18446744073709551616: too big"},
        {chunk + ":" + digits, a.string() + ":" + digits},
        {"no chunk here", "no chunk here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script.rewriteMessage(c.message), c.expected) << c.message;
}

TEST_F(MultiFileScriptTest, AFileNamedLikeTheChunkCannotMakeTheRewriteFeedOnItself)
{
    fs::path odd = write(chunk + ":1", "a()\nb()\n");
    ut::MultiFileScript script(chunk, {odd});
    EXPECT_EQ(script.rewriteMessage(chunk + ":1: x " + chunk + ":2: y"),
              odd.string() + ":1: x " + odd.string() + ":2: y");
}

TEST_F(MultiFileScriptTest, NoFilesGiveNothingAndAMissingFileThrows)
{
    ut::MultiFileScript empty(chunk, {});
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.lineCount, 0u);
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_EQ(empty.rewriteMessage(chunk + ":1: x"), chunk + ":1: x");

    fs::path a = write("a.lua", "x()\n");
    EXPECT_THROW(ut::MultiFileScript(chunk, {a, fs::path(folder.path()) / "missing.lua"}), std::runtime_error);
}
