#include "common/util/diagnostics/profiler.h"

#include "common/util/diagnostics/debuginfo.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>

namespace
{

std::shared_ptr<ProfilerSection> makeSection(const std::string& name, double total)
{
    auto section = std::make_shared<ProfilerSection>();
    section->name = name;
    section->total = total;
    return section;
}

std::string printed(const ProfilerSection& section, int maxChildren = 5)
{
    std::ostringstream text;
    section.print(text, maxChildren, section.total);
    return text.str();
}

} // namespace

TEST(Profiler, SectionOpensANewChildEachTimeReenterAddsToTheLast)
{
    Profiler profiler("A");
    profiler.section("B");
    const double first = profiler.done();
    profiler.section("B");
    profiler.done();
    auto separate = profiler.result();
    ASSERT_EQ(separate->children.size(), 2u);
    EXPECT_EQ(separate->children[0]->total, first);

    profiler.start("A");
    profiler.reenter("B");
    const double once = profiler.done();
    profiler.reenter("B");
    const double twice = profiler.done();
    auto joined = profiler.result();
    ASSERT_EQ(joined->children.size(), 1u);
    EXPECT_EQ(joined->children[0]->total, twice);
    EXPECT_GE(twice, once);
    EXPECT_EQ(joined->children[0]->parent.lock(), joined);
    EXPECT_NE(separate, joined);
}

TEST(Profiler, NotRunningProfilerRefusesSectionsAndIgnoresDone)
{
    Profiler never;
    EXPECT_EQ(never.done(), 0);
    EXPECT_EQ(never.result(), nullptr);
    EXPECT_EQ(never.toString(), "");
    EXPECT_FALSE(never.printIfSlowerThan(std::cout, -1));

    Profiler stopped("root");
    stopped.stop();
    EXPECT_FALSE(stopped.isRunning());
    const auto message = "No current section. Have you called start()?";
    for (auto step : {+[](Profiler& p) { p.section("x"); }, +[](Profiler& p) { p.reenter("x"); },
                      +[](Profiler& p) { p.addSection("x", 1); }, +[](Profiler& p) { p.nextSection("x"); }})
    {
        try
        {
            step(stopped);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), message);
        }
    }
    EXPECT_TRUE(stopped.result()->children.empty());
}

TEST(Profiler, NextSectionClosesTheOpenSectionAndStartsARootWhenNeverRun)
{
    Profiler profiler;
    profiler.nextSection("input");
    profiler.nextSection("render");
    profiler.addSection("gpu", 0.25);
    profiler.nextSection("present");
    auto root = profiler.result();
    EXPECT_EQ(root->name, "name");
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->children[1]->name, "render");
    ASSERT_EQ(root->children[1]->children.size(), 1u);
    EXPECT_EQ(root->children[1]->children[0]->total, 0.25);
    EXPECT_EQ(root->children[2]->name, "present");
}

TEST(Profiler, StopClosesEveryOpenSection)
{
    Profiler profiler("root");
    profiler.section("a");
    profiler.section("b");
    profiler.stop();
    EXPECT_FALSE(profiler.isRunning());
    auto root = profiler.result();
    EXPECT_GT(root->total, 0);
    EXPECT_GE(root->total, root->children[0]->total);
    EXPECT_GE(root->children[0]->total, root->children[0]->children[0]->total);
}

TEST(Profiler, ReportShowsMillisecondsPercentAndTheLargestChildren)
{
    EXPECT_EQ(printed(*makeSection("frame", 0.0166666)), "[ frame: 16.667 ms; 100% ]\n");

    auto root = makeSection("root", 0.028);
    for (int i = 1; i <= 7; ++i)
        root->children.push_back(makeSection("c" + std::to_string(i), i * 0.001));
    EXPECT_EQ(printed(*root), "[ root: 28 ms; 100% ]\n"
                              "  [ c7: 7 ms; 25% ]\n"
                              "  [ c6: 6 ms; 21.4% ]\n"
                              "  [ c5: 5 ms; 17.9% ]\n"
                              "  [ c4: 4 ms; 14.3% ]\n"
                              "  [ c3: 3 ms; 10.7% ]\n");
    EXPECT_EQ(root->children[0]->name, "c1");
}

TEST(Profiler, PrintIfSlowerThanPrintsOnlyAboveTheThreshold)
{
    Profiler profiler("slow");
    profiler.addSection("work", 0.5);
    const double total = profiler.result()->total;
    std::ostringstream text;
    EXPECT_FALSE(profiler.printIfSlowerThan(text, total));
    EXPECT_EQ(text.str(), "");
    EXPECT_TRUE(profiler.printIfSlowerThan(text, total / 2));
    EXPECT_EQ(text.str(), profiler.toString());
    EXPECT_NE(text.str().find("[ slow: "), std::string::npos);
}

TEST(Profiler, CrashInfoShowsTheOpenSection)
{
    Profiler profiler;
    profiler.registerCrashInfo("Test Profiler");
    const std::string key = ut::dbgi::threadKey("Test Profiler");
    profiler.start("frame");
    profiler.section("render");
    EXPECT_EQ(ut::dbgi::getInfo(key), "render");
    profiler.done();
    EXPECT_EQ(ut::dbgi::getInfo(key), "frame");
    profiler.section(std::string(300, 'x'));
    EXPECT_EQ(ut::dbgi::getInfo(key), std::string(255, 'x'));
    profiler.stop();
    EXPECT_EQ(ut::dbgi::getInfo(key), "");
    EXPECT_EQ(ut::dbgi::collectInfo().count(key), 1u);
    profiler.unregisterCrashInfo();
    EXPECT_EQ(ut::dbgi::collectInfo().count(key), 0u);
}

TEST(Profiler, EachThreadHasItsOwnRegisteredProfiler)
{
    Profiler* mine = &ut::profiler();
    EXPECT_EQ(mine, &ut::profiler());
    Profiler* theirs = nullptr;
    std::string published;
    std::thread other([&] {
        theirs = &ut::profiler();
        theirs->start("worker");
        published = ut::dbgi::getInfo(ut::dbgi::threadKey("Global ProfilerSection"));
        theirs->stop();
    });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(published, "worker");
}

TEST(Profiler, SecondProfilerReportGoesToTheInformationChannel)
{
    test::LogCapture info(test::LogCapture::info);
    ut::restartSecondProfiler("loading");
    ut::printSecondProfiler();
    EXPECT_EQ(info.text().rfind("[ loading: ", 0), 0u);
    EXPECT_NE(info.text().find(" ms; 100% ]\n"), std::string::npos);
}
