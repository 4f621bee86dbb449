#include "common/entity/scripts.h"

#include "common/util/diagnostics/log.h"
#include "common/util/uuid.h"
#include "common/util/work/format.h"

#include <boost/filesystem/path.hpp>

namespace cp
{

namespace
{

bool isSafeScriptName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        return false;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Whether the path, lexically normalised, lies inside the script folder.
bool staysInScriptFolder(const std::string& path)
{
    const std::string root = "data/scripts/";
    std::string normal = boost::filesystem::path(path).lexically_normal().generic_string();
    return normal.size() > root.size() && normal.compare(0, root.size(), root) == 0;
}

} // namespace

std::vector<std::string> entityScriptCandidates(const std::string& name)
{
    static const char* const prefixes[] = {"data/scripts/entity/", "data/scripts/entity", "data/scripts/systems/",
                                           "data/scripts/systems"};
    std::vector<std::string> candidates;
    if (isSafeScriptName(name))
    {
        for (const char* prefix : prefixes)
        {
            candidates.push_back(prefix + name);
            candidates.push_back(prefix + name + ".lua");
        }
        for (const auto& candidate : candidates)
        {
            if (!staysInScriptFolder(candidate))
            {
                candidates.clear();
                break;
            }
        }
    }
    if (candidates.empty())
    {
        std::string printable;
        for (char c : name)
            printable += c == '\0' ? std::string("\\0") : std::string(1, c);
        ut::err << "Refusing unsafe entity script name \"" + printable + "\"" << std::endl;
    }
    return candidates;
}

std::string componentTableName(int type, const ut::uuid& entityIndex, const char* table)
{
    return ut::format(std::string("%i_%s_") + table, type, entityIndex.toString());
}

} // namespace cp
