#include "common/util/timer.h"

#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/timestamp.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <locale>
#include <mutex>
#include <sstream>

namespace
{

// The monotonic counter counts nanoseconds.
constexpr int64_t counterFrequency = 1'000'000'000;

int64_t counterNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * counterFrequency + ts.tv_nsec;
}

int64_t systemNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// Whole units from ticks; every intermediate product stays below f * 1000.
int64_t ticksToMilliseconds(int64_t d, int64_t f)
{
    int64_t q = d / f, r1 = (d % f) * 1000;
    return q * 1000 + r1 / f;
}

int64_t ticksToMicroseconds(int64_t d, int64_t f)
{
    int64_t q = d / f, r1 = (d % f) * 1000;
    int64_t r2 = (r1 % f) * 1000;
    return q * 1'000'000 + (r1 / f) * 1000 + r2 / f;
}

int64_t ticksToNanoseconds(int64_t d, int64_t f)
{
    int64_t q = d / f, r1 = (d % f) * 1000;
    int64_t r2 = (r1 % f) * 1000;
    int64_t r3 = (r2 % f) * 1000;
    return q * 1'000'000'000 + (r1 / f) * 1'000'000 + (r2 / f) * 1000 + r3 / f;
}

// The program's start, taken once. Reached through a function so that other
// static initialisers may read the clocks before this file's turn.
struct ProgramStart
{
    int64_t systemNs = systemNowNs();
    HighResolutionTimer timer;

    ProgramStart() { timer.start(); }
};

const ProgramStart& programStart()
{
    static const ProgramStart start;
    return start;
}

// Records the start during static initialisation, before main.
[[maybe_unused]] const ProgramStart& programStartAtLoad = programStart();

} // namespace

// ---- HighResolutionTimer

HighResolutionTimer::HighResolutionTimer() : frequency(counterFrequency) {}

HighResolutionTimer::HighResolutionTimer(int64_t frequency) : frequency(frequency) {}

void HighResolutionTimer::start()
{
    start(counterNow());
}

void HighResolutionTimer::stop()
{
    if (running)
        stop(counterNow());
}

void HighResolutionTimer::reset()
{
    reset(counterNow());
}

void HighResolutionTimer::restart()
{
    stop();
    reset();
    start();
}

void HighResolutionTimer::start(int64_t nowTicks)
{
    running = true;
    startTicks = nowTicks;
}

void HighResolutionTimer::stop(int64_t nowTicks)
{
    if (!running)
        return;
    running = false;
    stopTicks = nowTicks;
}

void HighResolutionTimer::reset(int64_t nowTicks)
{
    startTicks = nowTicks;
    stopTicks = nowTicks;
}

void HighResolutionTimer::restart(int64_t nowTicks)
{
    stop(nowTicks);
    reset(nowTicks);
    start(nowTicks);
}

int64_t HighResolutionTimer::endPoint() const
{
    return running ? counterNow() : stopTicks;
}

int64_t HighResolutionTimer::elapsed(int64_t nowTicks) const
{
    return (running ? nowTicks : stopTicks) - startTicks;
}

int64_t HighResolutionTimer::ticks() const
{
    return endPoint();
}

double HighResolutionTimer::seconds() const
{
    return seconds(endPoint());
}

int64_t HighResolutionTimer::milliseconds() const
{
    return milliseconds(endPoint());
}

int64_t HighResolutionTimer::microseconds() const
{
    return microseconds(endPoint());
}

int64_t HighResolutionTimer::nanoseconds() const
{
    return nanoseconds(endPoint());
}

std::string HighResolutionTimer::secondsStr() const
{
    return ut::secondsStr(seconds());
}

double HighResolutionTimer::seconds(int64_t nowTicks) const
{
    return double(elapsed(nowTicks)) / double(frequency);
}

int64_t HighResolutionTimer::milliseconds(int64_t nowTicks) const
{
    return ticksToMilliseconds(elapsed(nowTicks), frequency);
}

int64_t HighResolutionTimer::microseconds(int64_t nowTicks) const
{
    return ticksToMicroseconds(elapsed(nowTicks), frequency);
}

int64_t HighResolutionTimer::nanoseconds(int64_t nowTicks) const
{
    return ticksToNanoseconds(elapsed(nowTicks), frequency);
}

// ---- Timer

void Timer::start()
{
    start(systemNowNs());
}

void Timer::stop()
{
    if (running)
        stop(systemNowNs());
}

void Timer::reset()
{
    reset(systemNowNs());
}

int64_t Timer::restart()
{
    stop();
    reset();
    start();
    return startTime;
}

void Timer::start(int64_t now)
{
    running = true;
    startTime = now;
}

void Timer::stop(int64_t now)
{
    if (!running)
        return;
    running = false;
    stopTime = now;
}

void Timer::reset(int64_t now)
{
    startTime = now;
    stopTime = now;
}

int64_t Timer::restart(int64_t now)
{
    stop(now);
    reset(now);
    start(now);
    return startTime;
}

int64_t Timer::milliseconds() const
{
    return milliseconds(running ? systemNowNs() : stopTime);
}

double Timer::seconds() const
{
    return double(milliseconds()) / 1000.0;
}

std::string Timer::secondsStr() const
{
    return ut::secondsStr(seconds());
}

int64_t Timer::milliseconds(int64_t now) const
{
    return ((running ? now : stopTime) - startTime) / 1'000'000;
}

double Timer::seconds(int64_t now) const
{
    return double(milliseconds(now)) / 1000.0;
}

void Timer::getCurrentTime(int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    // The calendar conversion is the only work under the lock.
    static std::recursive_mutex m;
    UT_TIMED_LOCK(lock, m);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
    {
        year = month = day = hour = minute = second = 0;
        return;
    }
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

std::string Timer::getCurrentTimeString()
{
    int year, month, day, hour, minute, second;
    getCurrentTime(year, month, day, hour, minute, second);
    return TimeStamp{year, month, day, hour, minute, second}.toString();
}

// ---- ScopedTimer

ScopedTimer::ScopedTimer(std::string name) : name(std::move(name)), startNs(ut::preciseTimeNs()) {}

ScopedTimer::~ScopedTimer()
{
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << name << ' ' << double(ut::preciseTimeNs() - startNs) / 1000.0 << ", us\n";
    std::cout << line.str() << std::flush;
}

// ---- Program clocks

namespace ut
{

int64_t appStartTime()
{
    return programStart().systemNs;
}

const HighResolutionTimer& appTimer()
{
    return programStart().timer;
}

double appTime()
{
    return double((systemNowNs() - appStartTime()) / 1'000'000) / 1000.0;
}

int64_t appTimeMs()
{
    return (systemNowNs() - appStartTime()) / 1'000'000;
}

int64_t systemTimeMs()
{
    return systemNowNs() / 1'000'000;
}

double preciseTime()
{
    return appTimer().seconds();
}

int64_t preciseTimeMs()
{
    return appTimer().milliseconds();
}

int64_t preciseTimeUs()
{
    return appTimer().microseconds();
}

int64_t preciseTimeNs()
{
    return appTimer().nanoseconds();
}

std::string secondsStr(double x)
{
    if (!std::isfinite(x))
        return "---:--:--:--:";

    // Whole minutes, hours and days, truncated toward zero; kept in doubles so
    // that no value overflows. Parts are reduced only from their upper bound,
    // so negative values keep their sign as the plain count would.
    double minutes = std::trunc(x / 60.0);
    double hours = std::trunc(minutes / 60.0);
    double days = std::trunc(hours / 24.0);
    double secondsPart = x >= 60.0 ? std::fmod(x, 60.0) : x;
    double minutesPart = minutes >= 60.0 ? std::fmod(minutes, 60.0) : minutes;
    double hoursPart = hours >= 24.0 ? std::fmod(hours, 24.0) : hours;

    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Adding 0.0 turns a negative zero into zero, as an integer count reads.
    auto whole = [&out](double value) { out << std::fixed << std::setprecision(0) << value + 0.0 << std::defaultfloat; };

    if (days < 100)
        out << '0';
    if (days <= 9)
        out << '0';
    whole(days);
    out << ':';
    if (hoursPart <= 9)
        out << '0';
    whole(hoursPart);
    out << ':';
    if (minutesPart <= 9)
        out << '0';
    whole(minutesPart);
    out << ':';
    if (secondsPart < 10)
        out << '0';
    out << std::setprecision(6) << secondsPart << ':';
    return out.str();
}

} // namespace ut
