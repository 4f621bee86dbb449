#pragma once

#include "common/util/diagnostics/log.h"

#include <mutex>
#include <sstream>
#include <string>

namespace test
{

// Captures what a console channel writes while the object lives. Read under the
// channel's own mutex, so it may be read while other threads log.
class LogCapture
{
public:
    enum Channel
    {
        info,
        error
    };

    explicit LogCapture(Channel channel) : channel(channel)
    {
        if (channel == info)
            ut::LogSinks::instance().addInfoSink(&stream);
        else
            ut::LogSinks::instance().addErrorSink(&stream);
    }
    ~LogCapture()
    {
        if (channel == info)
            ut::LogSinks::instance().removeInfoSink(&stream);
        else
            ut::LogSinks::instance().removeErrorSink(&stream);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text()
    {
        auto& sinks = ut::LogSinks::instance();
        std::lock_guard lock(channel == info ? sinks.infoMutex : sinks.errorMutex);
        return stream.str();
    }

    std::ostringstream stream;

private:
    Channel channel;
};

// Counts the occurrences of a text.
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace test
