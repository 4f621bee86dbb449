#include "common/util/diagnostics/multifilescript.h"

#include "common/util/diagnostics/files.h"
#include "common/util/numbers.h"
#include "common/util/strings.h"

#include <algorithm>
#include <cctype>

namespace ut
{

namespace
{

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

MultiFileScript::MultiFileScript(const std::string& name, const std::vector<boost::filesystem::path>& files)
    : name(name)
{
    if (files.empty())
        return;
    std::string first = readFile(files[0]);
    std::string body;
    std::string returnLine;
    bool moveReturn = splitFinalReturn(first, body, returnLine);
    append(files[0], moveReturn ? body : first, 0);
    auto bodyEnd = std::int32_t(lineCount);
    for (std::size_t i = 1; i < files.size(); ++i)
        append(files[i], readFile(files[i]), 0);
    if (moveReturn)
        append(files[0], returnLine, bodyEnd - 1);
}

void MultiFileScript::append(const boost::filesystem::path& file, const std::string& piece, std::int32_t lineOffset)
{
    text += piece;
    text += '\n';
    lineCount += std::uint64_t(std::count(piece.begin(), piece.end(), '\n')) + 1;
    segments.push_back({std::int32_t(lineCount + 1), file, lineOffset});
}

bool MultiFileScript::splitFinalReturn(const std::string& text, std::string& body, std::string& returnLine)
{
    // The final line starts after the line feed that precedes the last non-blank character.
    std::size_t start = 0;
    bool content = false;
    for (std::size_t i = text.size(); i > 0; --i)
    {
        char c = text[i - 1];
        if (c == '\n' && content)
        {
            start = i;
            break;
        }
        content = content || !isBlank(c);
    }
    std::string finalLine = text.substr(start);
    if (!startsWith(trim(finalLine), "return "))
        return false;
    body = text.substr(0, start);
    returnLine = finalLine;
    return true;
}

std::pair<std::uint64_t, boost::filesystem::path> MultiFileScript::findLine(std::uint64_t line) const
{
    std::int64_t previousEnd = 1;
    for (const auto& segment : segments)
    {
        if (std::uint64_t(segment.endLine) > line)
        {
            std::int64_t fileLine = std::int64_t(line) - (previousEnd - 1) + segment.lineOffset;
            if (fileLine <= 0)
                return {0, boost::filesystem::path()};
            return {std::uint64_t(fileLine), segment.file};
        }
        previousEnd = segment.endLine;
    }
    return {0, boost::filesystem::path()};
}

std::string MultiFileScript::rewriteMessage(const std::string& message) const
{
    if (segments.empty() || name.empty())
        return message;
    // One pass over the original message: file names that happen to contain the
    // chunk's name cannot make the rewrite feed on its own output.
    const std::string firstFile = segments.front().file.string();
    std::string result;
    std::size_t done = 0;
    for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, done))
    {
        result.append(message, done, at - done);
        done = at + name.size();
        if (done < message.size() && message[done] == ':')
        {
            std::size_t digits = done + 1;
            std::size_t end = digits;
            while (end < message.size() && isDigit(message[end]))
                ++end;
            // Longer runs cannot be a line number (fromString gives 0 for what does not fit).
            std::uint64_t line = end - digits <= 25 ? fromString<std::uint64_t>(message.substr(digits, end - digits), 0) : 0;
            if (line != 0)
            {
                auto [fileLine, file] = findLine(line);
                if (fileLine != 0)
                {
                    result += file.string() + ":" + std::to_string(fileLine);
                    done = end;
                    continue;
                }
            }
        }
        result += firstFile;
    }
    result.append(message, done, std::string::npos);
    return result;
}

} // namespace ut
