#pragma once

#include "common/data/serializable.h"

#include <iosfwd>
#include <string>

// A version: a status word, major, minor and patch numbers (-1 is a wildcard
// that matches anything and reads "*"), a build number as revision text and a
// source revision hash. Heads every database and travels in the client's
// identification; the stream form holds only the status and the three numbers.
class Version : public Serializable
{
public:
    // 0.0.0, every text empty.
    Version() = default;
    Version(int major, int minor, int patch, const std::string& revision = "", const std::string& revisionHash = "");
    Version(const std::string& status, int major, int minor, int patch, const std::string& revision,
            const std::string& revisionHash);
    // Parses a dotted text ("1.2.3"; a fourth number becomes the revision). Never
    // fails: unreadable numbers become 0.
    explicit Version(const std::string& dotted);
    // As above; the text must not be null.
    explicit Version(const char* dotted);

    // One piece of a dotted text: trimmed, "*" gives -1, else the leading integer
    // or 0 when there is none or it does not fit 32 bits.
    static int parseNumber(const std::string& piece);

    // Writes status, major, minor and patch; reading keeps revision and hash.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;

    // "Status 1.2.3 r45 hash": status and patch 0 left out, wildcards as "*".
    std::string toString() const;
    // "major.minor.patch." followed by the revision's digits; no wildcard rule.
    std::string toDottedString() const;

    // Status, numbers and revision; the hash takes no part.
    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const { return !(*this == other); }
    // Numbers, then revision as text; status and hash take no part, so versions
    // that differ only in status are neither less nor equal.
    bool operator<(const Version& other) const;
    bool operator>(const Version& other) const { return !(*this < other) && !(*this == other); }
    bool operator<=(const Version& other) const { return *this < other || *this == other; }
    bool operator>=(const Version& other) const { return !(*this < other); }

    // Number-wise comparisons in which a wildcard on either side matches.
    bool isAtMost(const Version& other) const;
    bool isAtLeast(const Version& other) const;
    // At least min unless min is empty, and at most max unless max is empty.
    bool isInRange(const Version& min, const Version& max) const;

    // Status and revision empty, 0.0.0.
    bool isEmpty() const;
    // An open bound: status, revision empty, patch 0, and 0.0 or *.*.
    bool isUnspecified() const;
    bool isWildcard() const { return major == -1; }

    std::string status;
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string revision;
    std::string revisionHash;
};

std::ostream& operator<<(std::ostream& out, const Version& version);

namespace ut
{

std::string toString(const Version& version);

} // namespace ut
