#include "common/util/scriptarchive.h"

#include "common/data/containerencoding.h"
#include "common/data/datastream.h"
#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/folderlisting.h"
#include "common/util/uuid.h"

#include <boost/filesystem.hpp>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

// The archive's own scramble keys, in the order the writer applies them.
const std::vector<ut::uuid> archiveKeys = {
    ut::uuid("ec89598d-4045-40c3-a45d-6d142aab4c4e"),
    ut::uuid("042a0465-3661-4530-889e-6eaf54b43645"),
    ut::uuid("0d69327d-ee3c-4a6d-a0b1-14e7184f7183"),
    ut::uuid("c280a7f4-94a7-4987-95aa-a2408b352877"),
};

[[noreturn]] void throwDamaged(const boost::filesystem::path& path, const std::string& reason)
{
    throw std::runtime_error("Damaged script archive " + ut::quoted(path) + ": " + reason);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The rest after the prefix, without leading "/", is a single name.
bool isDirectlyBelow(const std::string& key, const std::string& prefix)
{
    if (!startsWith(key, prefix) || key.size() == prefix.size())
        return false;
    size_t start = key.find_first_not_of('/', prefix.size());
    return start != std::string::npos && key.find('/', start) == std::string::npos;
}

} // namespace

void ut::writeScrambledMap(const boost::filesystem::path& path, const std::map<std::string, std::string>& scripts)
{
    DataStream payload;
    payload << scripts;
    DataStream archive;
    int code = payload.compress(archive, 1);
    if (code != 0)
        throw std::runtime_error("Compressing the script archive failed with code " + std::to_string(code));
    archive.scramble(archiveKeys);
    if (!ut::writeFile(path, static_cast<const char*>(archive.data()), size_t(archive.size())))
        throw std::runtime_error("Error writing file: " + ut::quoted(path));
}

void ut::readScrambledMap(const boost::filesystem::path& path, std::map<std::string, std::string>& scripts)
{
    std::vector<char> bytes = ut::readFileBytes(path);
    if (bytes.size() > DataStream::maxSize)
        throwDamaged(path, "file too large");
    DataStream archive(unsigned(bytes.size()));
    if (!bytes.empty())
        std::memcpy(archive.data(), bytes.data(), bytes.size());
    archive.unscramble(archiveKeys);
    if (!archive.isCompressed())
        throwDamaged(path, "no compressed data");
    DataStream payload;
    int code = archive.decompress(payload);
    if (code != 0)
        throwDamaged(path, "inflating failed with code " + std::to_string(code));
    std::map<std::string, std::string> read;
    try
    {
        payload >> read;
    }
    catch (const std::exception& e)
    {
        throwDamaged(path, e.what());
    }
    scripts.swap(read);
}

std::map<std::string, std::string> ut::loadScrambledMap(const boost::filesystem::path& path)
{
    std::map<std::string, std::string> scripts;
    if (ut::exists(path))
        readScrambledMap(path, scripts);
    return scripts;
}

void ut::collectScripts(const boost::filesystem::path& folder, std::map<std::string, std::string>& scripts)
{
    scripts.clear();
    const std::string folderText = folder.string();
    for (const auto& file : ut::listFiles(folder, true))
    {
        std::string key = ut::toForwardSlashString(file);
        if (key.size() < 4 || key.compare(key.size() - 4, 4, ".lua") != 0)
            continue;
        if (startsWith(key, folderText))
            key.erase(0, folderText.size());
        scripts[key] = ut::readFile(file);
    }
}

std::string ut::getScriptText(const std::map<std::string, std::string>& scripts, const boost::filesystem::path& path)
{
    auto found = scripts.find(ut::toForwardSlashString(path));
    return found == scripts.end() ? std::string() : found->second;
}

std::map<std::string, std::string> ut::getScriptsInFolder(const std::map<std::string, std::string>& scripts,
                                                          const boost::filesystem::path& folder, bool recursive)
{
    const std::string prefix = ut::toForwardSlashString(folder);
    std::map<std::string, std::string> selected;
    for (const auto& entry : scripts)
    {
        const std::string& key = entry.first;
        bool take = false;
        if (recursive)
            take = startsWith(key, prefix);
        else if (prefix.empty())
            take = key.find('/') == std::string::npos || isDirectlyBelow(key, prefix);
        else
            take = isDirectlyBelow(key, prefix);
        if (take)
            selected.insert(entry);
    }
    return selected;
}

IOutDataStream& operator<<(IOutDataStream& out, const boost::filesystem::path& path)
{
    return out << path.string();
}

IInDataStream& operator>>(IInDataStream& in, boost::filesystem::path& path)
{
    std::string text;
    in >> text;
    path = text;
    return in;
}
