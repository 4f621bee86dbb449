#include "common/util/work/format.h"

#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

// A value whose text cannot be formed, like a direction outside its range.
struct BrokenValue
{
    int code;
};

std::ostream& operator<<(std::ostream& stream, const BrokenValue& value)
{
    throw std::invalid_argument("Invalid direction type: " + std::to_string(value.code));
    return stream;
}

} // namespace

TEST(Format, FillsDirectivesWithTheArgumentsTexts)
{
    EXPECT_EQ(ut::format("Sector[%i:%i]", 3, -4), "Sector[3:-4]");
    EXPECT_EQ(ut::format("%1% %1%", std::string("a")), "a a");
    EXPECT_EQ(ut::format("'%1%' [%2%] is still required by '%3%' [%4%].", "A", "1", std::string("B"), "2"),
              "'A' [1] is still required by 'B' [2].");
    EXPECT_EQ(ut::format("%i%02i%02i_%s", 2024, 3, 9, "x"), "20240309_x");
    EXPECT_EQ(ut::format("[ %s: %i ms; %i%% ]", std::string("frame"), 16.5, 42.0f), "[ frame: 16.5 ms; 42% ]");
    EXPECT_EQ(ut::format("%s", 'c'), "c");
    EXPECT_EQ(ut::format("turret%i.dat", 12ull), "turret12.dat");
}

TEST(Format, DirectivesSetStreamFlagsButNeverConvertTheArgument)
{
    EXPECT_EQ(ut::format("%d km", 12.5f), "12.5 km");
    EXPECT_EQ(ut::format("%1%", 1234567.0), "1.23457e+06");
    EXPECT_EQ(ut::format("%s", 0.1f), "0.1");
    EXPECT_EQ(ut::format("%02i", 7), "07");
    EXPECT_EQ(ut::format("%#x", 255), "0xff");
    EXPECT_EQ(ut::format("%X", 255), "FF");
    EXPECT_EQ(ut::format("%x", -1), "ffffffff");
    EXPECT_EQ(ut::format("%5s|", "ab"), "   ab|");
}

TEST(Format, NullCStringGivesAnEmptyPaddedText)
{
    const char* none = nullptr;
    char* alsoNone = nullptr;
    EXPECT_EQ(ut::format("[%s]", none), "[]");
    EXPECT_EQ(ut::format("[%3s]", alsoNone), "[   ]");
}

TEST(Format, TooFewArgumentsGiveTheFormatStringSilently)
{
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(ut::format("%i/%i", 3), "%i/%i");
    EXPECT_EQ(ut::format("%3%", 1, 2), "%3%");
    EXPECT_EQ(ut::format("%1% and %2%"), "%1% and %2%");
    EXPECT_EQ(errors.text(), "");
}

TEST(Format, SurplusArgumentsAreDropped)
{
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(ut::format("%s", 1, 2, 3), "1");
    EXPECT_EQ(ut::format("100%%"), "100%");
    EXPECT_EQ(ut::format("100%%", 5, "x"), "100%");
    EXPECT_EQ(ut::format("plain text", 5), "plain text");
    EXPECT_EQ(errors.text(), "");
}

TEST(Format, MalformedFormatIsReportedAndAnsweredWithItself)
{
    struct Case
    {
        const char* format;
    };
    const Case cases[] = {{"50%"}, {"%1% %s"}};
    for (const auto& c : cases)
    {
        test::LogCapture errors(test::LogCapture::error);
        EXPECT_EQ(ut::format(c.format, 3, 4), c.format);
        EXPECT_EQ(errors.text(), std::string("Error formatting string '") + c.format +
                                     "': boost::bad_format_string: format-string is ill-formed\n");
    }
}

TEST(Format, HugeWidthsAndArgumentNumbersAreRefusedBeforeFormatting)
{
    // Answered like a malformed format: one error line and the format string.
    // The last ones would trip the library's own checks.
    const char* const refused[] = {"%033103312b", "%1025d", "%.1025f",   "%|1025s|",  "%1$1025d",
                                   "%-01025i",    "%65%",   "%65$s",     "%1025t",    "%888888888888%",
                                   "%.99999999999999999999f", "%T%%d",  "%-_05d",    "%00n%-s"};
    for (const char* format : refused)
    {
        test::LogCapture errors(test::LogCapture::error);
        EXPECT_EQ(ut::format(format, 7), format);
        EXPECT_EQ(ut::format(format, std::string("text")), format);
        EXPECT_EQ(errors.text(), std::string("Error formatting string '") + format +
                                     "': boost::bad_format_string: format-string is ill-formed\n" +
                                     "Error formatting string '" + format +
                                     "': boost::bad_format_string: format-string is ill-formed\n");
    }

    // Up to the limits, and digits outside directives, format as before.
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(ut::format("%1024d", 7).size(), 1024u);
    EXPECT_EQ(ut::format("%.1024f", 1.0).size(), 1026u);
    EXPECT_EQ(ut::format("%|1024s|", "a").size(), 1024u);
    EXPECT_EQ(ut::format("%64%", 1), "%64%"); // too few arguments, silently
    EXPECT_EQ(ut::format("%1$5d|%1$-5d|", 42), "   42|42   |");
    EXPECT_EQ(ut::format("99999999999 %s 1025", "x"), "99999999999 x 1025");
    EXPECT_EQ(ut::format("%5.2f%%", 3.14159), " 3.14%");
    EXPECT_EQ(errors.text(), "");
}

TEST(Format, ThrowingArgumentIsReportedAndAnsweredWithTheFormatString)
{
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(ut::format("direction %s of %i", BrokenValue{7}, 2), "direction %s of %i");
    EXPECT_EQ(errors.text(), "Error formatting string 'direction %s of %i': Invalid direction type: 7\n");
}

TEST(Format, WritesPathsAndThreadIdsByTheirStreamForms)
{
    EXPECT_EQ(ut::format("Localization file %s is incomplete.", boost::filesystem::path("a\"b&c")),
              "Localization file \"a&\"b&&c\" is incomplete.");
    EXPECT_EQ(ut::format("id %i", std::thread::id()), "id thread::id of a non-executing thread");
}

TEST(Format, ResultIsTheFormatTextWhileSlotsAreUnbound)
{
    boost::format formatter("%1% of %2%");
    formatter % 3;
    EXPECT_EQ(ut::formatResult("%1% of %2%", formatter), "%1% of %2%");
    formatter % 4;
    EXPECT_EQ(ut::formatResult("%1% of %2%", formatter), "3 of 4");
    EXPECT_EQ(ut::formatResult("no slots", boost::format("no slots")), "no slots");
}

TEST(Format, PrintlnWritesTheComposedLineToStandardOutput)
{
    test::LogCapture errors(test::LogCapture::error);
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    ut::println("STAGE %i, parts: %i", 2ull, 5);
    ut::println("50%");
    ut::println("none");
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(), "STAGE 2, parts: 5\n50%\nnone\n");
}

TEST(Format, HexStringHasEightLowerCaseDigits)
{
    EXPECT_EQ(ut::toHexString(255), "000000ff");
    EXPECT_EQ(ut::toHexString(-1), "ffffffff");
    EXPECT_EQ(ut::toHexString(0x7ABCDEF0), "7abcdef0");
}
