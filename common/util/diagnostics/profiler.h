#pragma once

#include "common/util/fixedstring.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// One named section of a profile: the time accumulated over every stay in it
// and the sections opened inside it. Held by std::shared_ptr; the parent owns
// its children.
class ProfilerSection
{
public:
    // Writes this section at the given depth and, below it, the maxChildren
    // children with the largest totals, largest first; percentages are of
    // `reference` seconds.
    void print(std::ostream& stream, int maxChildren, double reference, int depth = 0) const;

    // Precise-clock seconds (ut::preciseTime) at the start of the latest stay.
    double start = 0;
    // Seconds of all closed stays.
    double total = 0;
    std::string name;
    // In the order they were first opened.
    std::vector<std::shared_ptr<ProfilerSection>> children;
    // Empty for a root.
    std::weak_ptr<ProfilerSection> parent;
};

// Measures where time goes as a tree of named, nested sections. A profiler is
// running while a section is open. Once registered, it publishes the name of
// its open section in the crash-info registry, so reports tell what the thread
// was doing. Belongs to one thread; not synchronised.
class Profiler
{
public:
    Profiler();
    // Starts a root section with the name.
    explicit Profiler(const std::string& name);

    // A new root section (the previous tree is released), open from now on.
    void start(const std::string& name);
    // Opens a new child of the open section. Throws std::runtime_error "No
    // current section. Have you called start()?" when not running.
    void section(const std::string& name);
    // Like section, but enters the last child of that name again when there is
    // one, adding the new stay to its total.
    void reenter(const std::string& name);
    // Closes the open section; returns its new total in seconds (0 and no
    // change when not running).
    double done();
    // Appends a closed child with the given seconds to the open section; throws
    // like section when not running.
    void addSection(const std::string& name, double seconds);
    // Appends an existing section to the open section's children; throws like
    // section when not running.
    void addChild(const std::shared_ptr<ProfilerSection>& child);
    // Closes the open section unless it is the root, then opens the named one;
    // a profiler that never ran first starts a root named "name".
    void nextSection(const std::string& name);
    // Closes every open section, the root last.
    void stop();
    // Stops, then returns the root (empty when there is none).
    std::shared_ptr<ProfilerSection> result();
    // Forgets the tree.
    void reset();
    // Stops, then writes the text report of the tree (nothing without a root).
    void print(std::ostream& stream);
    std::string toString();
    // Stops; prints as print and answers true only when the root's total
    // exceeds the seconds.
    bool printIfSlowerThan(std::ostream& stream, double seconds);

    bool isRunning() const { return current != nullptr; }

    // Publishes the open section under the name and the calling thread's id;
    // once per profiler (later calls change nothing).
    void registerCrashInfo(const std::string& name);
    // Removes the calling thread's entry of the registered name.
    void unregisterCrashInfo();

    // Children per section shown by the text report.
    int maxPrintedChildren = 5;

private:
    void open(const std::shared_ptr<ProfilerSection>& section);
    void publish();
    void requireRunning() const;

    std::shared_ptr<ut::FixedString> currentSectionText;
    std::string crashInfoName;
    std::shared_ptr<ProfilerSection> root;
    std::shared_ptr<ProfilerSection> current;
};

namespace ut
{

// The calling thread's profiler, made on its first call and registered for
// crash info as "Global ProfilerSection". Valid for the thread's lifetime.
Profiler& profiler();
// A second per-thread profiler (not registered): reset, then started with the name.
void restartSecondProfiler(const std::string& name);
// Stops the second profiler and writes its report to the information channel.
void printSecondProfiler();

} // namespace ut
