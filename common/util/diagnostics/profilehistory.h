#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ProfilerSection;

// The root sections of the last 60 frames, averaged into one section tree for
// the per-frame performance overview. Shares the roots with whoever else keeps
// them. One thread.
class ProfileHistory
{
public:
    ProfileHistory();

    // Stores the root in the next slot, replacing the oldest once 60 are held.
    void add(const std::shared_ptr<ProfilerSection>& root);
    // A new tree: each section's total is the mean over the frames that have a
    // section of that name at that place; children ordered by name. Empty when
    // nothing was added.
    std::shared_ptr<ProfilerSection> average() const;
    // The text report of average(); nothing when nothing was added.
    void print(std::ostream& stream) const;

    int maxPrintedChildren = 5;

private:
    std::vector<std::shared_ptr<ProfilerSection>> entries;
    int next = 0;
};

namespace ut
{

// The sections (breadth first, roots first) as a trace-event JSON document with
// one complete event per section. Backslashes in names become slashes; quotes
// and control characters are escaped. The trees must not change meanwhile.
std::string toChromeTrace(const std::vector<std::shared_ptr<ProfilerSection>>& roots);
std::string toChromeTrace(const std::shared_ptr<ProfilerSection>& root);

} // namespace ut
