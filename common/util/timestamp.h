#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class DataRow;
class IInDataStream;
class IOutDataStream;

// A calendar date and time of day (full year, month 1-12, day 1-31, hour
// 0-23, minute, second). All six fields 0 means unknown: every conversion
// gives that record when the calendar conversion fails.
struct TimeStamp
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;

    static TimeStamp localNow();
    static TimeStamp utcNow();
    // Seconds since 1970-01-01 UTC as a UTC record.
    static TimeStamp fromTime(int64_t time);
    // A null pointer gives the unknown record.
    static TimeStamp fromTm(const std::tm* tm);

    // Weekday, day of the year and daylight saving flag are 0.
    std::tm toTm() const;
    // The record read as local time with daylight saving off.
    int64_t toTime() const;
    // True when any field is non-zero.
    bool isValid() const;

    // Sets the int columns <prefix>_year ... <prefix>_second of the row,
    // creating missing ones.
    void toRow(const std::string& prefix, const DataRow& row) const;
    // Reads those columns; a missing column reads 0.
    static TimeStamp fromRow(const std::string& prefix, const DataRow& row);

    // "2017-03-05 09-07-02": the time of day is separated by hyphens.
    std::string toString() const;

    bool operator==(const TimeStamp& other) const = default;
};

// 24 bytes: the six fields in order, 4 bytes each.
IOutDataStream& operator<<(IOutDataStream& out, const TimeStamp& stamp);
// Throws std::out_of_range when the stream ends early.
IInDataStream& operator>>(IInDataStream& in, TimeStamp& stamp);

namespace ut
{

std::string toString(const TimeStamp& stamp);

// Translated age of then at now, as "5 minutes ago"; the translated
// "unknown" when either record is unknown. A month counts 30 days, a year 365.
std::string toTimeAgoString(const TimeStamp& now, const TimeStamp& then);

// Translated duration in at most two units, as "1 hour, 2 minutes".
std::string toRelativeTimeString(int64_t seconds);

// Duration of |seconds| plus one second; the infinite text (or the
// translated "Infinite" when it is empty) for infinity, NaN and durations
// beyond the 64-bit range.
std::string toRelativeTimeString(double seconds, const std::string& infiniteText);

} // namespace ut
