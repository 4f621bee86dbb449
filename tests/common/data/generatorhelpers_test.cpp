#include "common/data/generatorhelpers.h"

#include "common/util/seed.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace
{

std::string printed(const std::function<void()>& print)
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(PrintlnIf, PrintsOnlyWhenTheConditionHolds)
{
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(printed([] { ut::printlnIf(false, "50%", 3); }), "");
    EXPECT_EQ(printed([] { ut::printlnIf(false, std::string("%s"), std::string("x")); }), "");
    EXPECT_EQ(errors.text(), ""); // the malformed format was never looked at

    EXPECT_EQ(printed([] { ut::printlnIf(true, "overlap"); }), "overlap\n");
    EXPECT_EQ(printed([] { ut::printlnIf(true, std::string("100%% done")); }), "100% done\n");
    EXPECT_EQ(printed([] { ut::printlnIf(true, "Attaching %s (%ix)", std::string("wing"), 2); }),
              "Attaching wing (2x)\n");
    EXPECT_EQ(printed([] { ut::printlnIf(true, std::string("%s %llu"), std::string("seed"), 7ull); }), "seed 7\n");
}

TEST(PrintlnIf, AFailingFormatIsReportedAndPrintedAsItIs)
{
    test::LogCapture errors(test::LogCapture::error);
    EXPECT_EQ(printed([] { ut::printlnIf(true, "50%", 3); }), "50%\n");
    EXPECT_EQ(test::countOf(errors.text(), "Error formatting string '50%'"), 1);
}

TEST(PickWeighted, TheDrawFallsIntoTheRunningTotals)
{
    const std::vector<std::pair<char, float>> entries{{'a', 1.0f}, {'b', 3.0f}};
    struct Case
    {
        float draw;
        char expected;
    };
    const Case cases[] = {{0.0f, 'a'}, {0.999f, 'a'}, {1.0f, 'b'}, {3.999f, 'b'}, {4.0f, 'b'}};
    for (const auto& c : cases)
        EXPECT_EQ(ut::detail::pickWeightedAt(entries, c.draw).first, c.expected) << c.draw;

    const std::vector<std::pair<char, float>> zeroFirst{{'z', 0.0f}, {'a', 2.0f}, {'y', 0.0f}};
    EXPECT_EQ(ut::detail::pickWeightedAt(zeroFirst, 0.0f).first, 'a');
}

TEST(PickWeighted, ChoosesInProportionToTheWeights)
{
    const std::vector<std::pair<int, float>> entries{{0, 1.0f}, {1, 0.0f}, {2, 3.0f}};
    Random random(Seed(1234));
    Random twin(Seed(1234));
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i)
    {
        const auto& chosen = ut::pickWeighted(random, entries);
        // One draw between 0 and the sum decides.
        EXPECT_EQ(chosen.first, twin.getFloat(0.0f, 4.0f) < 1.0f ? 0 : 2);
        ++counts[chosen.first];
    }
    EXPECT_EQ(counts.count(1), 0u);
    EXPECT_NEAR(counts[0], 1000, 120);
    EXPECT_NEAR(counts[2], 3000, 120);
}

TEST(PickWeighted, AllZeroWeightsGiveTheLastEntryAndAnEmptyListIsRefused)
{
    Random random(Seed(7));
    const std::vector<std::pair<std::string, float>> zeros{{"first", 0.0f}, {"last", 0.0f}};
    EXPECT_EQ(ut::pickWeighted(random, zeros).first, "last");
    EXPECT_THROW(ut::pickWeighted(random, std::vector<std::pair<int, float>>{}), std::invalid_argument);
}

} // namespace
