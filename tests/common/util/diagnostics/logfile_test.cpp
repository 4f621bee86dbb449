#include "common/util/diagnostics/logfile.h"

#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Writes lines the way the log does: each line end synchronises first, so the
// line end itself is written with the next line.
void writeLine(std::streambuf& buffer, const std::string& text)
{
    buffer.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    buffer.pubsync();
    buffer.sputc('\n');
}

// A log file opened in a fresh folder, with time stamps in front of it.
struct StampedFile
{
    StampedFile() { EXPECT_TRUE(buffer.initialize(path)); }

    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    ut::detail::MultiFileBuf buffer;
    ut::detail::TimeStampAdder adder{&buffer};
};

const char* const stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\| ";

} // namespace

TEST(MultiFileBuf, DropsTextWhileNoFileIsOpen)
{
    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    ut::detail::MultiFileBuf buffer;
    writeLine(buffer, "before");
    ASSERT_TRUE(buffer.initialize(path));
    writeLine(buffer, "during");
    writeLine(buffer, "last");
    buffer.finalize();
    writeLine(buffer, "after");
    EXPECT_EQ(readAll(path), "during\nlast");
}

TEST(MultiFileBuf, EveryLineIsInTheFileWhileTheRunGoesOn)
{
    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    ut::detail::MultiFileBuf buffer;
    ASSERT_TRUE(buffer.initialize(path));
    writeLine(buffer, "first");
    std::string partial = "partial";
    buffer.sputn(partial.data(), 7);
    buffer.pubsync();
    EXPECT_EQ(readAll(path), "first\npartial");
    buffer.sputc('\n');
    buffer.pubsync(); // a flush right after a line end keeps it pending
    EXPECT_EQ(readAll(path), "first\npartial");
}

TEST(MultiFileBuf, RefusesAFileInAMissingFolder)
{
    test::TempFolder folder;
    ut::detail::MultiFileBuf buffer;
    EXPECT_FALSE(buffer.initialize(folder.file("missing/log.txt")));
    EXPECT_FALSE(buffer.isInitialized());
}

TEST(MultiFileBuf, ContinuesInAlternatingFilesThatNameTheFirstOne)
{
    test::TempFolder folder;
    const boost::filesystem::path first = folder.file("serverlog x.txt");
    const std::string a = folder.file("serverlog x_a.txt");
    const std::string b = folder.file("serverlog x_b.txt");
    // 300 bytes: the reserve of 250 leaves room for one line of 40 per file.
    ut::detail::MultiFileBuf buffer(300);
    ASSERT_TRUE(buffer.initialize(first));
    const std::string line(40, 'x');
    writeLine(buffer, "one" + line);
    writeLine(buffer, "two" + line);
    writeLine(buffer, "three" + line);
    writeLine(buffer, "four" + line);
    buffer.finalize();

    const std::string continuedFrom = "Continued logging from \"" + first.string() + "\"\n";
    // The old file's last line end is still pending: the note follows on its line.
    EXPECT_EQ(readAll(first.string()), "one" + line + "Continuing log in \"" + a + "\"\n");
    // "_a" was opened a second time and emptied.
    EXPECT_EQ(readAll(a), continuedFrom + "\nfour" + line);
    EXPECT_EQ(readAll(b), continuedFrom + "\nthree" + line + "Continuing log in \"" + a + "\"\n");
}

TEST(MultiFileBuf, ContinuationFollowsTheSizeLimit)
{
    struct Case
    {
        std::uint64_t firstLine;
        std::uint64_t nextLine;
        bool continues;
    };
    // The first write into a file never continues, however long it is; later
    // ones continue once written + pending + 250 passes the limit.
    const Case cases[] = {{2000, 10, true}, {689, 60, true}, {688, 60, false}, {0, 2000, false}};
    for (const auto& c : cases)
    {
        test::TempFolder folder;
        ut::detail::MultiFileBuf buffer(1000);
        ASSERT_TRUE(buffer.initialize(folder.file("log.txt")));
        if (c.firstLine)
            writeLine(buffer, std::string(c.firstLine, 'a'));
        writeLine(buffer, std::string(c.nextLine, 'b'));
        buffer.finalize();
        EXPECT_EQ(boost::filesystem::exists(folder.file("log_a.txt")), c.continues) << c.firstLine;
    }
}

TEST(TimeStampAdder, StampsEachLineOnceWhateverThePiecesAre)
{
    std::stringbuf target;
    ut::detail::TimeStampAdder adder(&target);
    std::ostream stream(&adder);
    stream << "a " << 1 << ' ' << std::endl << "b\nc" << std::endl;
    const std::string s = stamp;
    EXPECT_TRUE(std::regex_match(target.str(), std::regex(s + "a 1 \n" + s + "b\n" + s + "c\n"))) << target.str();
    adder.restart();
    stream << "d";
    EXPECT_TRUE(std::regex_search(target.str(), std::regex("c\n" + s + "d$"))) << target.str();
}

TEST(TimeStampAdder, ALineEndReachesTheFileWithTheNextLine)
{
    StampedFile log;
    std::ostream stream(&log.adder);
    stream << "one" << std::endl;
    stream << "two" << std::flush;
    EXPECT_TRUE(std::regex_match(readAll(log.path), std::regex(std::string(stamp) + "one\n" + stamp + "two")));
    stream << std::endl;
    log.buffer.finalize();
    EXPECT_EQ(readAll(log.path).back(), 'o');
}

TEST(TimeStampAdder, ConcurrentWritersLoseNoTextAndStampEachLineOnce)
{
    StampedFile log;
    constexpr int threads = 4;
    constexpr int lines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
    {
        writers.emplace_back([&log, t] {
            std::ostream stream(&log.adder); // each thread its own stream object
            for (int i = 0; i < lines; ++i)
                stream << "<t" + std::to_string(t) + "-" + std::to_string(i) + ">\n" << std::flush;
        });
    }
    for (auto& writer : writers)
        writer.join();
    log.buffer.finalize();
    const std::string content = readAll(log.path);
    int stamps = 0;
    for (auto at = content.find("| "); at != std::string::npos; at = content.find("| ", at + 2))
        ++stamps;
    EXPECT_EQ(stamps, threads * lines);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < lines; ++i)
            ASSERT_NE(content.find("<t" + std::to_string(t) + "-" + std::to_string(i) + ">"), std::string::npos);
}
