#pragma once

#include "common/util/diagnostics/stacktrace.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ut
{

// Where crash reports go and how long each network step may take. Process-wide;
// the programs fill it from their settings. Without a host nothing is sent.
struct CrashReportSettings
{
    // The report service's host name; empty disables sending.
    std::string host;
    std::uint16_t port = 80;
    // Mixed into every report's hash; the same in both programs.
    std::string identifier = "b784a80c-4d28-4d11-ab5e-236135edfb2f";
    // Limit of each step: resolving, connecting, writing, reading the answer.
    std::chrono::milliseconds timeout{10'000};
};

void setCrashReportSettings(const CrashReportSettings& settings);
CrashReportSettings getCrashReportSettings();

// The switch of the players' and operators' settings; on at start.
void setSendCrashReports(bool send);
bool getSendCrashReports();

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string sha1Hex(const std::string& bytes);

namespace detail
{
// Sends the trace to the report service: one attempt, every failure logged,
// nothing thrown. Blocks the calling thread up to the settings' time-outs.
void sendCrashReport(const StackTrace& trace, const StackTrace::ThreadTraces& threadTraces);
// The report's trail of the ring stream: the head, and the tail after " ... "
// once the ring has wrapped (the two differ).
std::string crashReportLog(const std::string& head, const std::string& tail);
} // namespace detail

} // namespace ut
