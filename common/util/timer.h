#pragma once

#include <cstdint>
#include <string>

// A stopwatch on the performance counter (monotonic, fixed frequency).
// No lock: one thread uses an object at a time.
class HighResolutionTimer
{
public:
    // Reads the counter's frequency (ticks per second) once.
    HighResolutionTimer();
    // A timer counting in ticks of the given frequency; its readings work on
    // the tick values handed to the overloads below.
    explicit HighResolutionTimer(int64_t frequency);

    void start();
    void stop();
    void reset();
    void restart();

    // The same with the counter's value given instead of read.
    void start(int64_t nowTicks);
    void stop(int64_t nowTicks);
    void reset(int64_t nowTicks);
    void restart(int64_t nowTicks);

    // Readings up to the counter now while running, up to the stop otherwise.
    double seconds() const;
    int64_t milliseconds() const;
    int64_t microseconds() const;
    int64_t nanoseconds() const;
    std::string secondsStr() const;
    // Counter value of the end point.
    int64_t ticks() const;

    // Readings with the counter's value given; it counts only while running.
    double seconds(int64_t nowTicks) const;
    int64_t milliseconds(int64_t nowTicks) const;
    int64_t microseconds(int64_t nowTicks) const;
    int64_t nanoseconds(int64_t nowTicks) const;

private:
    int64_t elapsed(int64_t nowTicks) const;
    int64_t endPoint() const;

    int64_t frequency;
    int64_t startTicks = 0;
    int64_t stopTicks = 0;
    bool running = false;
};

// A stopwatch on the system (wall) clock with millisecond readings; it moves
// when the computer's clock is set. No lock: one thread uses an object at a time.
class Timer
{
public:
    Timer() = default;

    void start();
    void stop();
    void reset();
    // Stop, reset and start; returns the new start time (ns on the system clock).
    int64_t restart();

    // The same with the system clock's value (ns since 1970) given instead of read.
    void start(int64_t now);
    void stop(int64_t now);
    void reset(int64_t now);
    int64_t restart(int64_t now);

    // Whole milliseconds (truncated) up to now while running, up to the stop otherwise.
    int64_t milliseconds() const;
    // Whole milliseconds as seconds: truncated at milliseconds.
    double seconds() const;
    std::string secondsStr() const;

    // Readings with the clock's value given; it counts only while running.
    int64_t milliseconds(int64_t now) const;
    double seconds(int64_t now) const;

    // The current local date and time, under the process-wide lock "m"
    // (month 1-12, full year). Any thread.
    static void getCurrentTime(int& year, int& month, int& day, int& hour, int& minute, int& second);
    // The current local time as "2017-03-05 09-07-02". Any thread.
    static std::string getCurrentTimeString();

private:
    int64_t startTime = 0;
    int64_t stopTime = 0;
    bool running = false;
};

// Prints to standard output how long the scope took: "<name> <microseconds>, us".
class ScopedTimer
{
public:
    explicit ScopedTimer(std::string name);
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    std::string name;
    int64_t startNs;
};

namespace ut
{

// The system clock's value in nanoseconds when the program started (taken
// during static initialisation, before main).
int64_t appStartTime();
// The performance-counter timer started right after appStartTime.
const HighResolutionTimer& appTimer();

// Seconds since program start on the system clock, at millisecond resolution.
double appTime();
// Whole milliseconds since program start on the system clock.
int64_t appTimeMs();
// The system clock in whole milliseconds since 1970-01-01 UTC.
int64_t systemTimeMs();

// Seconds since program start on the performance counter.
double preciseTime();
int64_t preciseTimeMs();
int64_t preciseTimeUs();
int64_t preciseTimeNs();

// Clock text of a number of seconds: days (at least three digits), hours,
// minutes and seconds, each followed by a colon, as "000:01:02:05.5:".
// Non-finite input gives "---:--:--:--:".
std::string secondsStr(double seconds);

} // namespace ut
