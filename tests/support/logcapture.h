#pragma once

#include "common/util/log.h"

#include <sstream>
#include <string>

namespace test
{

// Captures what the information and error channels print while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        ut::LogSinks::instance().addInfoSink(&info);
        ut::LogSinks::instance().addErrorSink(&error);
    }
    ~LogCapture()
    {
        ut::LogSinks::instance().removeInfoSink(&info);
        ut::LogSinks::instance().removeErrorSink(&error);
    }
    std::string infoText() const { return info.str(); }
    std::string errorText() const { return error.str(); }

private:
    std::ostringstream info;
    std::ostringstream error;
};

} // namespace test
