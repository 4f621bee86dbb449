#include "common/util/diagnostics/profiler.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/timer.h"
#include "common/util/work/format.h"
#include "common/util/work/threadlocal.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

void ProfilerSection::print(std::ostream& stream, int maxChildren, double reference, int depth) const
{
    for (int i = 0; i < depth; ++i)
        stream << "  ";
    const double milliseconds = std::round(total * 1'000'000.0) / 1000.0;
    const float percent = reference > 0 ? static_cast<float>(std::round(total / reference * 100.0 * 10.0) / 10.0) : 0.0f;
    stream << ut::format("[ %s: %i ms; %i%% ]", name, milliseconds, percent) << "\n" << std::flush;

    std::vector<std::shared_ptr<ProfilerSection>> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->total > b->total; });
    const std::size_t shown = std::min(sorted.size(), static_cast<std::size_t>(std::max(maxChildren, 0)));
    for (std::size_t i = 0; i < shown; ++i)
        sorted[i]->print(stream, maxChildren, reference, depth + 1);
    stream.flush();
}

Profiler::Profiler() = default;

Profiler::Profiler(const std::string& name)
{
    start(name);
}

void Profiler::start(const std::string& name)
{
    root = std::make_shared<ProfilerSection>();
    root->name = name;
    root->start = ut::preciseTime();
    current = root;
    publish();
}

void Profiler::requireRunning() const
{
    if (!current)
        throw std::runtime_error("No current section. Have you called start()?");
}

void Profiler::open(const std::shared_ptr<ProfilerSection>& section)
{
    current = section;
    current->start = ut::preciseTime();
    publish();
}

void Profiler::section(const std::string& name)
{
    requireRunning();
    auto child = std::make_shared<ProfilerSection>();
    child->name = name;
    child->parent = current;
    current->children.push_back(child);
    open(child);
}

void Profiler::reenter(const std::string& name)
{
    requireRunning();
    const auto& children = current->children;
    const auto found = std::find_if(children.rbegin(), children.rend(),
                                    [&](const auto& child) { return child->name == name; });
    if (found == children.rend())
        return section(name);
    open(*found);
}

double Profiler::done()
{
    if (!current)
        return 0;
    const std::shared_ptr<ProfilerSection> closed = current;
    closed->total += ut::preciseTime() - closed->start;
    current = closed->parent.lock();
    publish();
    return closed->total;
}

void Profiler::addSection(const std::string& name, double seconds)
{
    requireRunning();
    auto child = std::make_shared<ProfilerSection>();
    child->name = name;
    child->total = seconds;
    child->parent = current;
    current->children.push_back(std::move(child));
}

void Profiler::addChild(const std::shared_ptr<ProfilerSection>& child)
{
    requireRunning();
    child->parent = current;
    current->children.push_back(child);
}

void Profiler::nextSection(const std::string& name)
{
    if (current)
    {
        if (current != root)
            done();
    }
    else if (!root)
    {
        start("name");
    }
    section(name);
}

void Profiler::stop()
{
    if (!current)
        return;
    while (current && current != root)
        done();
    if (current)
        done();
    current.reset();
    publish();
}

std::shared_ptr<ProfilerSection> Profiler::result()
{
    stop();
    return root;
}

void Profiler::reset()
{
    current.reset();
    root.reset();
    publish();
}

void Profiler::print(std::ostream& stream)
{
    stop();
    if (root)
        root->print(stream, maxPrintedChildren, root->total);
}

std::string Profiler::toString()
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    print(text);
    return text.str();
}

bool Profiler::printIfSlowerThan(std::ostream& stream, double seconds)
{
    stop();
    if (!root || !(root->total > seconds))
        return false;
    root->print(stream, maxPrintedChildren, root->total);
    return true;
}

void Profiler::registerCrashInfo(const std::string& name)
{
    if (currentSectionText)
        return;
    crashInfoName = name;
    currentSectionText = ut::dbgi::getThreadInfoSlot(name);
    publish();
}

void Profiler::unregisterCrashInfo()
{
    if (!crashInfoName.empty())
        ut::dbgi::unregisterThreadInfo(crashInfoName);
}

void Profiler::publish()
{
    if (currentSectionText)
        currentSectionText->set(current ? current->name : std::string());
}

namespace ut
{

Profiler& profiler()
{
    static ThreadLocalInitializer<Profiler> storage;
    thread_local Profiler* cached = nullptr;
    if (!cached)
        storage.getOrInitialize(cached).get()->registerCrashInfo("Global ProfilerSection");
    return *cached;
}

namespace
{
Profiler& secondProfiler()
{
    static ThreadLocalInitializer<Profiler> storage;
    thread_local Profiler* cached = nullptr;
    return *storage.getOrInitialize(cached).get();
}
} // namespace

void restartSecondProfiler(const std::string& name)
{
    Profiler& second = secondProfiler();
    second.reset();
    second.start(name);
}

void printSecondProfiler()
{
    const std::string report = secondProfiler().toString();
    ut::out << report << std::flush;
}

} // namespace ut
