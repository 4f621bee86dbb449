#include "common/util/timestamp.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/localization.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace
{

// Counts reach the plural texts as 32-bit integers; absurd records saturate.
int count(int64_t n)
{
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
}

TimeStamp fromTime(int64_t time, bool local)
{
    std::time_t t = std::time_t(time);
    std::tm tm{};
    return (local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) ? TimeStamp::fromTm(&tm) : TimeStamp();
}

} // namespace

TimeStamp TimeStamp::localNow()
{
    return ::fromTime(std::time(nullptr), true);
}

TimeStamp TimeStamp::utcNow()
{
    return ::fromTime(std::time(nullptr), false);
}

TimeStamp TimeStamp::fromTime(int64_t time)
{
    return ::fromTime(time, false);
}

TimeStamp TimeStamp::fromTm(const std::tm* tm)
{
    if (!tm)
        return TimeStamp();
    return TimeStamp{tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec};
}

std::tm TimeStamp::toTm() const
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

int64_t TimeStamp::toTime() const
{
    std::tm tm = toTm();
    return int64_t(std::mktime(&tm));
}

bool TimeStamp::isValid() const
{
    return year != 0 || month != 0 || day != 0 || hour != 0 || minute != 0 || second != 0;
}

void TimeStamp::toRow(const std::string& prefix, const DataRow& row) const
{
    row.set<int32_t>(prefix + "_year", year);
    row.set<int32_t>(prefix + "_month", month);
    row.set<int32_t>(prefix + "_day", day);
    row.set<int32_t>(prefix + "_hour", hour);
    row.set<int32_t>(prefix + "_minute", minute);
    row.set<int32_t>(prefix + "_second", second);
}

TimeStamp TimeStamp::fromRow(const std::string& prefix, const DataRow& row)
{
    TimeStamp stamp;
    stamp.year = row.get<int32_t>(prefix + "_year", 0);
    stamp.month = row.get<int32_t>(prefix + "_month", 0);
    stamp.day = row.get<int32_t>(prefix + "_day", 0);
    stamp.hour = row.get<int32_t>(prefix + "_hour", 0);
    stamp.minute = row.get<int32_t>(prefix + "_minute", 0);
    stamp.second = row.get<int32_t>(prefix + "_second", 0);
    return stamp;
}

std::string TimeStamp::toString() const
{
    char text[80];
    std::snprintf(text, sizeof(text), "%i-%02i-%02i %02i-%02i-%02i", year, month, day, hour, minute, second);
    return text;
}

IOutDataStream& operator<<(IOutDataStream& out, const TimeStamp& stamp)
{
    return out << stamp.year << stamp.month << stamp.day << stamp.hour << stamp.minute << stamp.second;
}

IInDataStream& operator>>(IInDataStream& in, TimeStamp& stamp)
{
    return in >> stamp.year >> stamp.month >> stamp.day >> stamp.hour >> stamp.minute >> stamp.second;
}

namespace ut
{

std::string toString(const TimeStamp& stamp)
{
    return stamp.toString();
}

std::string toTimeAgoString(const TimeStamp& now, const TimeStamp& then)
{
    if (!now.isValid() || !then.isValid())
        return "unknown /* Invalid/Unknown Time Stamp */"_t;

    double difference = std::difftime(std::time_t(now.toTime()), std::time_t(then.toTime()));
    int64_t s = int64_t(difference);
    if (s <= 59)
        return plural_t("1 second ago", "${i} seconds ago", count(s));
    if (s <= 3599)
        return plural_t("1 minute ago", "${i} minutes ago", count(s / 60));
    if (s <= 86399)
        return plural_t("1 hour ago", "${i} hours ago", count(s / 3600));
    if (s <= 604799)
        return plural_t("1 day ago", "${i} days ago", count(s / 86400));
    if (s <= 2591999)
        return plural_t("1 week ago", "${i} weeks ago", count(s / 604800));
    if (s <= 31535999)
        return plural_t("1 month ago", "${i} months ago", count(s / 2592000));
    return plural_t("1 year ago", "${i} years ago", count(s / 31536000));
}

std::string toRelativeTimeString(int64_t s)
{
    if (s < 60)
        return plural_t("1 second", "${i} seconds", count(s));

    std::string main, rest;
    if (s < 3600)
    {
        main = plural_t("1 minute", "${i} minutes", count(s / 60));
        if (s % 60 > 0)
            rest = plural_t("1 second", "${i} seconds", count(s % 60));
    }
    else if (s < 86400)
    {
        main = plural_t("1 hour", "${i} hours", count(s / 3600));
        if ((s % 3600) / 60 > 0)
            rest = plural_t("1 minute", "${i} minutes", count((s % 3600) / 60));
    }
    else if (s < 31536000)
    {
        main = plural_t("1 day", "${i} days", count(s / 86400));
        if ((s % 86400) / 3600 > 0)
            rest = plural_t("1 hour", "${i} hours", count((s % 86400) / 3600));
    }
    else
    {
        main = plural_t("1 year", "${i} years", count(s / 31536000));
        if ((s % 31536000) / 86400 > 0)
            rest = plural_t("1 day", "${i} days", count((s % 31536000) / 86400));
    }
    return rest.empty() ? main : main + ", " + rest;
}

std::string toRelativeTimeString(double seconds, const std::string& infiniteText)
{
    // The added second is part of the text: 0 reads "1 second".
    double a = std::fabs(seconds) + 1.0;
    if (!(a < 9223372036854775808.0))
        return infiniteText.empty() ? "Infinite /* Time Duration */"_t : infiniteText;
    return toRelativeTimeString(int64_t(a));
}

} // namespace ut
