#include "common/util/version.h"

#include "common/data/datastream.h"
#include "common/util/numbers.h"
#include "common/util/split.h"
#include "common/util/strings.h"

#include <ostream>
#include <vector>

namespace
{

std::string numberText(int n)
{
    return n == -1 ? std::string("*") : std::to_string(n);
}

// The first difference decides; a wildcard on either side matches.
template <class Less>
bool wildcardCompare(const Version& a, const Version& b, Less less)
{
    if (a.major == -1 || b.major == -1)
        return true;
    if (a.major != b.major)
        return less(a.major, b.major);
    if (a.minor == -1 || b.minor == -1)
        return true;
    if (a.minor != b.minor)
        return less(a.minor, b.minor);
    if (a.patch == -1 || b.patch == -1 || a.patch == b.patch)
        return true;
    return less(a.patch, b.patch);
}

} // namespace

Version::Version(int major, int minor, int patch, const std::string& revision, const std::string& revisionHash)
    : major(major), minor(minor), patch(patch), revision(revision), revisionHash(revisionHash)
{
}

Version::Version(const std::string& status, int major, int minor, int patch, const std::string& revision,
                 const std::string& revisionHash)
    : status(status), major(major), minor(minor), patch(patch), revision(revision), revisionHash(revisionHash)
{
}

Version::Version(const std::string& dotted)
{
    const std::vector<std::string> pieces = ut::split(dotted, ".");
    major = parseNumber(pieces[0]);
    if (pieces.size() > 1)
        minor = parseNumber(pieces[1]);
    if (pieces.size() > 2)
        patch = parseNumber(pieces[2]);
    if (pieces.size() > 3)
    {
        // The revision is a build number: only a readable, non-negative one is kept.
        const int build = parseNumber(pieces[3]);
        if (build >= 0)
            revision = std::to_string(build);
    }
}

Version::Version(const char* dotted) : Version(std::string(dotted))
{
}

int Version::parseNumber(const std::string& piece)
{
    const std::string trimmed = ut::trim(piece);
    if (trimmed == "*")
        return -1;
    return ut::fromString<int>(trimmed, 0);
}

void Version::serialize(IOutDataStream& out) const
{
    out << status << major << minor << patch;
}

void Version::deserialize(IInDataStream& in)
{
    in >> status >> major >> minor >> patch;
}

std::string Version::toString() const
{
    std::string text;
    if (!status.empty())
        text += status + " ";
    text += numberText(major) + "." + numberText(minor);
    if (patch != 0)
        text += "." + numberText(patch);
    if (!revision.empty())
        text += " r" + revision;
    if (!revisionHash.empty())
        text += " " + revisionHash;
    return text;
}

std::string Version::toDottedString() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + ".";
    for (char c : revision)
    {
        if (c >= '0' && c <= '9')
            text += c;
    }
    return text;
}

bool Version::operator==(const Version& other) const
{
    return status == other.status && major == other.major && minor == other.minor && patch == other.patch &&
           revision == other.revision;
}

bool Version::operator<(const Version& other) const
{
    if (major != other.major)
        return major < other.major;
    if (minor != other.minor)
        return minor < other.minor;
    if (patch != other.patch)
        return patch < other.patch;
    // std::string compares its bytes as unsigned characters.
    return revision < other.revision;
}

bool Version::isAtMost(const Version& other) const
{
    return wildcardCompare(*this, other, [](int a, int b) { return a < b; });
}

bool Version::isAtLeast(const Version& other) const
{
    return wildcardCompare(*this, other, [](int a, int b) { return a > b; });
}

bool Version::isInRange(const Version& min, const Version& max) const
{
    if (!min.isEmpty() && !isAtLeast(min))
        return false;
    return max.isEmpty() || isAtMost(max);
}

bool Version::isEmpty() const
{
    return status.empty() && major == 0 && minor == 0 && patch == 0 && revision.empty();
}

bool Version::isUnspecified() const
{
    return status.empty() && patch == 0 && revision.empty() &&
           ((major == 0 && minor == 0) || (major == -1 && minor == -1));
}

std::ostream& operator<<(std::ostream& out, const Version& version)
{
    return out << version.toString();
}

namespace ut
{

std::string toString(const Version& version)
{
    return version.toString();
}

} // namespace ut
