#include "common/util/timestamp.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

// Tests run with TZ=UTC, so local and UTC conversions agree.

TEST(TimeStamp, TextSeparatesTheTimeOfDayWithHyphens)
{
    EXPECT_EQ(TimeStamp().toString(), "0-00-00 00-00-00");
    EXPECT_EQ(ut::toString(TimeStamp{2020, 1, 1, 0, 0, 5}), "2020-01-01 00-00-05");
    EXPECT_EQ(TimeStamp({2017, 3, 5, 9, 7, 2}).toString(), "2017-03-05 09-07-02");
}

TEST(TimeStamp, ConvertsCalendarTimeBothWays)
{
    TimeStamp stamp = TimeStamp::fromTime(1'488'704'822); // 2017-03-05 09:07:02 UTC
    EXPECT_EQ(stamp, (TimeStamp{2017, 3, 5, 9, 7, 2}));
    EXPECT_EQ(stamp.toTime(), 1'488'704'822);
    EXPECT_EQ(TimeStamp::fromTime(0), (TimeStamp{1970, 1, 1, 0, 0, 0}));

    std::tm tm = stamp.toTm();
    EXPECT_EQ(tm.tm_year, 117);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_isdst, 0);
    EXPECT_EQ(tm.tm_wday, 0);
    EXPECT_EQ(TimeStamp::fromTm(&tm), stamp);
}

TEST(TimeStamp, UnknownRecordIsAllZero)
{
    EXPECT_FALSE(TimeStamp().isValid());
    EXPECT_TRUE((TimeStamp{0, 0, 0, 0, 0, 1}).isValid());
    EXPECT_EQ(TimeStamp::fromTm(nullptr), TimeStamp());
    // A year beyond the calendar's reach converts to nothing.
    EXPECT_EQ(TimeStamp::fromTime(std::numeric_limits<int64_t>::max()), TimeStamp());
}

TEST(TimeStamp, NowReadsTheCurrentTime)
{
    std::time_t before = std::time(nullptr);
    TimeStamp utc = TimeStamp::utcNow();
    TimeStamp local = TimeStamp::localNow();
    std::time_t after = std::time(nullptr);
    EXPECT_GE(utc.toTime(), before);
    EXPECT_LE(utc.toTime(), after);
    EXPECT_GE(local.toTime(), before);
    EXPECT_LE(local.toTime(), after);
}

TEST(TimeStamp, AgeTextsPickTheLargestFittingUnit)
{
    const int64_t base = 1'600'000'000;
    const TimeStamp now = TimeStamp::fromTime(base);
    struct Case
    {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 seconds ago"},         {1, "1 second ago"},          {59, "59 seconds ago"},
        {60, "1 minute ago"},         {3599, "59 minutes ago"},     {3600, "1 hour ago"},
        {86399, "23 hours ago"},      {86400, "1 day ago"},         {604800, "1 week ago"},
        {2592000, "1 month ago"},     {31535999, "12 months ago"},  {31536000, "1 year ago"},
        {-120, "-120 seconds ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toTimeAgoString(now, TimeStamp::fromTime(base - c.seconds)), c.text) << c.seconds;
}

TEST(TimeStamp, AgeOfAnUnknownRecordIsUnknown)
{
    TimeStamp now = TimeStamp::fromTime(1'600'000'000);
    EXPECT_EQ(ut::toTimeAgoString(TimeStamp(), now), "unknown");
    EXPECT_EQ(ut::toTimeAgoString(now, TimeStamp()), "unknown");
}

TEST(TimeStamp, DurationsShowAtMostTwoUnits)
{
    struct Case
    {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 seconds"},
        {1, "1 second"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {61, "1 minute, 1 second"},
        {3599, "59 minutes, 59 seconds"},
        {3725, "1 hour, 2 minutes"},
        {7200, "2 hours"},
        {86400, "1 day"},
        {90000, "1 day, 1 hour"},
        {31536000, "1 year"},
        {31622400, "1 year, 1 day"},
        {-5, "-5 seconds"},
        // Counts beyond 32 bits saturate instead of wrapping.
        {std::numeric_limits<int64_t>::max(), "2147483647 years, 195 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toRelativeTimeString(c.seconds), c.text) << c.seconds;
}

TEST(TimeStamp, FloatingDurationsAddASecondAndNameInfinity)
{
    struct Case
    {
        double seconds;
        const char* infinite;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, "", "1 second"},
        {5.0, "", "6 seconds"},
        {59.0, "", "1 minute"},
        {-4.5, "", "5 seconds"},
        {inf, "never", "never"},
        {-inf, "", "Infinite"},
        {std::nan(""), "never", "never"},
        {std::nan(""), "", "Infinite"},
        {1e19, "never", "never"},
        {9.2e18, "never", "2147483647 years, 231 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toRelativeTimeString(c.seconds, c.infinite), c.text) << c.seconds;
}

TEST(TimeStamp, StreamFormIsSixFourByteFields)
{
    DataStream stream;
    TimeStamp stamp{2017, 3, 5, 9, 7, 2};
    stream << stamp;
    EXPECT_EQ(stream.size(), 24u);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2017);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[20], 2);

    TimeStamp back;
    stream >> back;
    EXPECT_EQ(back, stamp);
    EXPECT_THROW(stream >> back, std::out_of_range);
}

TEST(TimeStamp, TableFormIsSixIntColumnsUnderAPrefix)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    TimeStamp stamp{2017, 3, 5, 9, 7, 2};
    stamp.toRow("last_online_3", row);
    std::set<std::string> expected = {"last_online_3_year", "last_online_3_month", "last_online_3_day",
                                      "last_online_3_hour", "last_online_3_minute", "last_online_3_second"};
    EXPECT_EQ(table.getColumnNames(), expected);
    EXPECT_EQ(row.get<int32_t>("last_online_3_minute", -1), 7);
    EXPECT_EQ(TimeStamp::fromRow("last_online_3", row), stamp);
    EXPECT_EQ(TimeStamp::fromRow("last_online_4", row), TimeStamp());
}
