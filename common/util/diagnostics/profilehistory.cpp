#include "common/util/diagnostics/profilehistory.h"

#include "common/util/diagnostics/profiler.h"
#include "common/util/strings.h"
#include "common/util/work/format.h"

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <thread>

namespace
{

constexpr int historySize = 60;

using Group = std::vector<std::shared_ptr<ProfilerSection>>;

void averageInto(const std::shared_ptr<ProfilerSection>& target, const Group& group)
{
    double sum = 0;
    for (const auto& member : group)
        sum += member->total;
    target->start = 0;
    target->total = group.empty() ? 0 : sum / static_cast<double>(group.size());

    std::map<std::string, Group> byName;
    for (const auto& member : group)
    {
        for (const auto& child : member->children)
            byName[child->name].push_back(child);
    }
    for (const auto& [name, children] : byName)
    {
        auto child = std::make_shared<ProfilerSection>();
        child->name = name;
        child->parent = target;
        averageInto(child, children);
        target->children.push_back(std::move(child));
    }
}

// The name as a JSON string's content; backslashes turn into slashes first.
std::string traceName(const std::string& name)
{
    std::string escaped;
    for (const char c : ut::replace(name, "\\", "/"))
    {
        switch (c)
        {
        case '"': escaped += "\\\""; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        case '\b': escaped += "\\b"; break;
        case '\f': escaped += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                escaped += ut::format("\\u%04x", static_cast<int>(c));
            else
                escaped += c;
        }
    }
    return escaped;
}

} // namespace

ProfileHistory::ProfileHistory() : entries(historySize)
{
}

void ProfileHistory::add(const std::shared_ptr<ProfilerSection>& root)
{
    entries[static_cast<std::size_t>(next)] = root;
    next = (next + 1) % historySize;
}

std::shared_ptr<ProfilerSection> ProfileHistory::average() const
{
    if (!entries.front())
        return nullptr;
    Group group;
    for (const auto& entry : entries)
    {
        if (entry)
            group.push_back(entry);
    }
    auto root = std::make_shared<ProfilerSection>();
    averageInto(root, group);
    root->name = entries.front()->name;
    return root;
}

void ProfileHistory::print(std::ostream& stream) const
{
    if (const auto root = average())
        root->print(stream, maxPrintedChildren, root->total);
}

namespace ut
{

std::string toChromeTrace(const std::vector<std::shared_ptr<ProfilerSection>>& roots)
{
    std::string text = "{\"traceEvents\": [\n";
    std::deque<std::shared_ptr<ProfilerSection>> queue(roots.begin(), roots.end());
    bool first = true;
    while (!queue.empty())
    {
        const std::shared_ptr<ProfilerSection> section = queue.front();
        queue.pop_front();
        if (!section)
            continue;
        if (!first)
            text += ",\n";
        first = false;
        text += "{\"pid\":1,\"args\":{\"selectable\":\"yup\"},\"ph\":\"X\",";
        text += ut::format("\"tid\":%i,", 1);
        text += ut::format("\"ts\":%i,", static_cast<std::int64_t>(section->start * 1'000'000.0));
        text += ut::format("\"dur\":%i,", static_cast<std::int64_t>(section->total * 1'000'000.0));
        text += "\"name\":\"" + traceName(section->name) + "\"}";
        queue.insert(queue.end(), section->children.begin(), section->children.end());
    }
    text += "\n], \"meta_user\": \"Quelsar\", \"meta_cpu_count\": \"" +
            std::to_string(std::thread::hardware_concurrency()) + "\"}\n";
    return text;
}

std::string toChromeTrace(const std::shared_ptr<ProfilerSection>& root)
{
    return toChromeTrace(std::vector<std::shared_ptr<ProfilerSection>>{root});
}

} // namespace ut
