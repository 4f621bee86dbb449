#include "common/util/diagnostics/sentinel.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/tostring.h"

#include <sstream>

namespace ut::rcd
{

namespace
{

// One line to the error channel and the same to the ring stream.
void report(const std::string& line)
{
    ut::err << line << std::endl;
    ut::dbgi::ringStream << line << std::endl;
}

std::string ownId()
{
    return threadIdText(std::this_thread::get_id());
}

} // namespace

std::string threadIdText(std::thread::id id)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << id;
    return text.str();
}

std::string Sentinel::readerList() const
{
    return ut::join(readers, ", ");
}

void Sentinel::enterRead(const std::string& name)
{
    std::lock_guard lock(mutex);
    if (writer)
        report(ownId() + ": Critical section '" + name + "' is being written by thread: " + threadIdText(*writer));
    readers.insert(std::this_thread::get_id());
}

void Sentinel::leaveRead(const std::string& name)
{
    std::lock_guard lock(mutex);
    if (writer)
        report(ownId() + ": Critical section '" + name +
               "' has been entered by a writing thread: " + threadIdText(*writer));
    readers.erase(std::this_thread::get_id());
}

void Sentinel::enterWrite(const std::string& name)
{
    std::lock_guard lock(mutex);
    if (!readers.empty())
        report(ownId() + ": Critical section '" + name + "' currently being read by " +
               std::to_string(readers.size()) + " other threads: " + readerList());
    if (writer)
        report(ownId() + ": Critical section '" + name + "' is being written by thread:: " + threadIdText(*writer));
    writer = std::this_thread::get_id();
}

void Sentinel::leaveWrite(const std::string& name)
{
    std::lock_guard lock(mutex);
    if (!writer || *writer != std::this_thread::get_id())
    {
        // With no writer registered the report names the empty id.
        report(ownId() + ": Critical section '" + name +
               "' was entered by another writing thread: " + threadIdText(writer.value_or(std::thread::id())));
    }
    if (!readers.empty())
        report(ownId() + ": Critical section '" + name + "' was being read by " + std::to_string(readers.size()) +
               " other threads: " + readerList());
    writer.reset();
}

ReadGuard::ReadGuard(Sentinel& sentinel, const std::string& name) : sentinel(&sentinel), name(name)
{
    sentinel.enterRead(name);
}

ReadGuard::~ReadGuard()
{
    sentinel->leaveRead(name);
}

WriteGuard::WriteGuard(Sentinel& sentinel, const std::string& name) : sentinel(&sentinel), name(name)
{
    sentinel.enterWrite(name);
}

WriteGuard::~WriteGuard()
{
    sentinel->leaveWrite(name);
}

} // namespace ut::rcd
