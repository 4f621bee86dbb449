#pragma once

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/diagnostics/log.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ut
{

// Reads one floating-point value from a stream; a value that is not finite
// throws std::runtime_error with the message (a short stream throws as the
// stream does).
template <class T>
T readFinite(IInDataStream& in, const char* message)
{
    T value{};
    in >> value;
    if (!std::isfinite(value))
        throw std::runtime_error(message);
    return value;
}

// A saved floating-point column: a missing or unreadable one gives the
// default, and so does a value that is not finite, with a warning.
template <class T>
T finiteColumn(const DataRow& row, const std::string& name, T defaultValue)
{
    const T value = row.get(name, defaultValue);
    if (std::isfinite(value))
        return value;
    ut::err << "Warning: Exception while reading " << name
            << " from data column: value is not finite, returning default" << std::endl;
    return defaultValue;
}

} // namespace ut
