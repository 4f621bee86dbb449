#include "common/util/diagnostics/profilehistory.h"

#include "common/util/diagnostics/profiler.h"
#include "common/util/json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

std::shared_ptr<ProfilerSection> makeSection(const std::string& name, double total,
                                             std::vector<std::shared_ptr<ProfilerSection>> children = {})
{
    auto section = std::make_shared<ProfilerSection>();
    section->name = name;
    section->total = total;
    for (auto& child : children)
    {
        child->parent = section;
        section->children.push_back(child);
    }
    return section;
}

} // namespace

TEST(ProfileHistory, AveragesEachSectionOverTheFramesThatHaveIt)
{
    ProfileHistory history;
    history.add(makeSection("frame", 0.010, {makeSection("render", 0.004), makeSection("input", 0.001)}));
    history.add(makeSection("other", 0.020, {makeSection("render", 0.006)}));
    history.add(makeSection("frame", 0.030));
    auto average = history.average();
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->name, "frame");
    EXPECT_DOUBLE_EQ(average->total, 0.020);
    ASSERT_EQ(average->children.size(), 2u);
    EXPECT_EQ(average->children[0]->name, "input");
    EXPECT_DOUBLE_EQ(average->children[0]->total, 0.001);
    EXPECT_EQ(average->children[1]->name, "render");
    EXPECT_DOUBLE_EQ(average->children[1]->total, 0.005);
    EXPECT_EQ(average->children[1]->parent.lock(), average);
}

TEST(ProfileHistory, KeepsTheLastSixtyRoots)
{
    ProfileHistory history;
    std::weak_ptr<ProfilerSection> first;
    for (int i = 1; i <= 61; ++i)
    {
        auto root = makeSection("frame " + std::to_string(i), i);
        if (i == 1)
            first = root;
        history.add(root);
    }
    EXPECT_TRUE(first.expired());
    // Slot 0 names the average; the totals are those of frames 2 to 61.
    EXPECT_EQ(history.average()->name, "frame 61");
    EXPECT_DOUBLE_EQ(history.average()->total, 31.5);
}

TEST(ProfileHistory, EmptyHistoryAveragesToNothingAndPrintsNothing)
{
    ProfileHistory history;
    EXPECT_EQ(history.average(), nullptr);
    std::ostringstream text;
    history.print(text);
    EXPECT_EQ(text.str(), "");

    history.add(makeSection("frame", 0.002, {makeSection("a", 0.001)}));
    history.print(text);
    EXPECT_EQ(text.str(), "[ frame: 2 ms; 100% ]\n  [ a: 1 ms; 50% ]\n");
}

TEST(ChromeTrace, WritesOneEventPerSectionBreadthFirst)
{
    auto root = makeSection("root", 0.5, {makeSection("a", 0.25, {makeSection("deep", 0.001)}), makeSection("b", 0.125)});
    root->start = 2.0000015;
    const std::string text = ut::toChromeTrace(root);
    const std::string prefix =
        "{\"traceEvents\": [\n"
        "{\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",\"tid\":1,\"ts\":2000001,\"dur\":500000,\"name\":\"root\"},\n"
        "{\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",\"tid\":1,\"ts\":0,\"dur\":250000,\"name\":\"a\"},\n"
        "{\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",\"tid\":1,\"ts\":0,\"dur\":125000,\"name\":\"b\"},\n"
        "{\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",\"tid\":1,\"ts\":0,\"dur\":1000,\"name\":\"deep\"}\n"
        "], \"meta_user\": ";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    const ut::Json document = ut::Json::parse(text);
    EXPECT_EQ(document.getObject().at("traceEvents").getArray().size(), 4u);
    EXPECT_EQ(document.getObject().at("meta_cpu_count").getString(),
              std::to_string(std::thread::hardware_concurrency()));
}

TEST(ChromeTrace, EmptyListGivesOpeningThenClosingText)
{
    const std::string text = ut::toChromeTrace(std::vector<std::shared_ptr<ProfilerSection>>{});
    EXPECT_EQ(text.rfind("{\"traceEvents\": [\n\n], \"meta_user\": \"", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(ut::Json::parse(text).getObject().at("traceEvents").getArray().empty());
}

TEST(ChromeTrace, NamesWithQuotesControlsAndBackslashesStayValidJson)
{
    const std::string name = "say \"hi\"\nnext\tline\x01 C:\\scripts\\ai.lua";
    const ut::Json document = ut::Json::parse(ut::toChromeTrace(makeSection(name, 0)));
    EXPECT_EQ(document.getObject().at("traceEvents").getArray()[0].getObject().at("name").getString(),
              "say \"hi\"\nnext\tline\x01 C:/scripts/ai.lua");
}
