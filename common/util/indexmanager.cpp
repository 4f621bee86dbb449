#include "common/util/indexmanager.h"

#include "common/util/tostring.h"
#include "common/util/work/format.h"

#include <climits>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace
{

// The index widened with its sign: a negative one lies beyond every range.
bool contains(const IndexManager::Range& range, int index)
{
    const uint64_t wide = static_cast<uint64_t>(static_cast<int64_t>(index));
    return range.begin <= wide && wide < range.end;
}

} // namespace

IndexManager::IndexManager(const IndexManager& other) : nextIndex(other.nextIndex), freedRanges(other.freedRanges)
{
}

IndexManager& IndexManager::operator=(const IndexManager& other)
{
    nextIndex = other.nextIndex;
    freedRanges = other.freedRanges;
    return *this;
}

bool IndexManager::operator==(const IndexManager& other) const
{
    return nextIndex == other.nextIndex && freedRanges == other.freedRanges;
}

ut::TimedLockGuard<std::recursive_mutex> IndexManager::lockAccess(const char* signature, int line)
{
    return ut::TimedLockGuard<std::recursive_mutex>(accessMutex, std::string(signature) + ": " + std::to_string(line),
                                                    "accessMutex", ut::LockTiming{10000, 10.0f, 30.0f});
}

void IndexManager::reset()
{
    const auto lock = lockAccess("void IndexManager::reset()", __LINE__);
    nextIndex = 0;
    freedRanges.clear();
}

bool IndexManager::available(int index)
{
    const auto lock = lockAccess("bool IndexManager::available(int)", __LINE__);
    for (const Range& range : freedRanges)
    {
        if (contains(range, index))
            return true;
    }
    // The largest int is never free: taking it would leave no next index.
    return index >= nextIndex && index != INT_MAX;
}

int IndexManager::takeIndex()
{
    if (freedRanges.empty())
    {
        // The next index must stay representable.
        if (nextIndex == INT_MAX)
            throw std::runtime_error("no free index left");
        return nextIndex++;
    }
    Range& first = freedRanges.front();
    const int index = static_cast<int>(first.begin);
    ++first.begin;
    if (first.begin >= first.end)
        freedRanges.erase(freedRanges.begin());
    return index;
}

int IndexManager::getIndex()
{
    const auto lock = lockAccess("int IndexManager::getIndex()", __LINE__);
    return takeIndex();
}

int IndexManager::getIndex(int wanted)
{
    const auto lock = lockAccess("int IndexManager::getIndex(int)", __LINE__);
    if (available(wanted))
    {
        registerIndex(wanted);
        return wanted;
    }
    return takeIndex();
}

void IndexManager::registerIndex(int index)
{
    const auto lock = lockAccess("void IndexManager::registerIndex(int)", __LINE__);
    for (auto it = freedRanges.begin(); it != freedRanges.end(); ++it)
    {
        if (contains(*it, index))
        {
            const Range below{it->begin, static_cast<uint64_t>(index)};
            it->begin = static_cast<uint64_t>(index) + 1;
            freedRanges.insert(it, below);
            compactRanges();
            return;
        }
    }
    if (index < nextIndex)
        throw std::runtime_error(ut::format("index %i is already taken", index));
    // The next index must stay representable.
    if (index == INT_MAX)
        throw std::runtime_error(ut::format("index %i is too large", index));
    freedRanges.push_back(Range{static_cast<uint64_t>(nextIndex), static_cast<uint64_t>(index)});
    nextIndex = index + 1;
    compactRanges();
}

void IndexManager::unregisterIndex(int index)
{
    const auto lock = lockAccess("void IndexManager::unregisterIndex(int)", __LINE__);
    if (index >= nextIndex || index < 0)
        throw std::runtime_error(ut::format("index %i is already free", index));
    const uint64_t wide = static_cast<uint64_t>(index);
    if (freedRanges.empty())
    {
        freedRanges.push_back(Range{wide, wide + 1});
        compactRanges();
        return;
    }
    for (const Range& range : freedRanges)
    {
        if (contains(range, index))
            throw std::runtime_error(ut::format("index %i is already free", index));
    }

    // Grow every neighbouring range; two neighbours both take the index and
    // the clean-up joins them.
    bool extended = false;
    for (Range& range : freedRanges)
    {
        if (wide == range.begin - 1 || wide == range.end)
        {
            if (range.begin > wide)
                range.begin = wide;
            if (range.end <= wide)
                range.end = wide + 1;
            extended = true;
        }
    }
    if (!extended)
    {
        const Range single{wide, wide + 1};
        if (wide < freedRanges.front().begin)
            freedRanges.insert(freedRanges.begin(), single);
        else if (wide > freedRanges.back().end)
            freedRanges.push_back(single);
        else
        {
            for (size_t i = 0; i + 1 < freedRanges.size(); ++i)
            {
                if (freedRanges[i].end <= wide && wide < freedRanges[i + 1].begin)
                {
                    freedRanges.insert(freedRanges.begin() + static_cast<std::ptrdiff_t>(i) + 1, single);
                    break;
                }
            }
        }
    }
    compactRanges();
}

void IndexManager::compactRanges()
{
    std::erase_if(freedRanges, [](const Range& range) { return range.begin >= range.end; });
    // Join ranges that share exactly one index; ranges that only touch stay apart.
    for (size_t i = 1; i < freedRanges.size();)
    {
        if (freedRanges[i - 1].end == freedRanges[i].begin + 1)
        {
            freedRanges[i - 1].end = freedRanges[i].end;
            freedRanges.erase(freedRanges.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

void IndexManager::print(std::ostream& out)
{
    std::vector<int> used, open;
    for (int i = 0; i < nextIndex; ++i)
        (available(i) ? open : used).push_back(i);

    // Each line is composed in the classic locale and handed over whole.
    const auto writeLine = [&out](const std::string& text) { out << text << std::endl; };
    writeLine("used: " + ut::join(used, ","));
    writeLine("available: " + ut::join(open, ",") + (open.empty() ? "" : ",") + std::to_string(nextIndex) + "..");
    writeLine("freed ranges: " + ut::join(freedRanges, " "));
    writeLine("");
}

std::ostream& operator<<(std::ostream& out, const IndexManager::Range& range)
{
    const uint64_t b = range.begin;
    out << "[";
    if (b < range.end)
    {
        if (range.end == b + 1)
            out << b;
        else if (range.end == b + 2)
            out << b << ", " << b + 1;
        else
            out << b << " .. " << range.end - 1;
    }
    return out << "]";
}

namespace ut
{

std::string toString(const IndexManager::Range& range)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << range;
    return text.str();
}

} // namespace ut
