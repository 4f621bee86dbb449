#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ut
{

// Several script files joined into one text that loads as one chunk, with the
// table that maps every line of the joined text back to its file and line. A
// final return line of the first file is moved to the very end, so the value the
// first file returns stays the chunk's result. Built once, then only read.
class MultiFileScript
{
public:
    // A run of joined lines from one file.
    struct Segment
    {
        // The first joined line (counted from 1) after this segment.
        std::int32_t endLine = 0;
        boost::filesystem::path file;
        // Added to a line's number within the segment to give its line in `file`.
        std::int32_t lineOffset = 0;
    };

    // Reads and joins the files in order; the errors of reading a file (missing,
    // unreadable) pass to the caller.
    MultiFileScript(const std::string& name, const std::vector<boost::filesystem::path>& files);

    // Appends the text and one line feed, and a segment for the lines it adds.
    void append(const boost::filesystem::path& file, const std::string& piece, std::int32_t lineOffset);
    // Whether the text's last non-blank line (with the blank lines after it)
    // begins with "return " once trimmed; if so, body gets the text before that
    // line and returnLine the line itself. Otherwise both are left alone.
    static bool splitFinalReturn(const std::string& text, std::string& body, std::string& returnLine);
    // The file line and file of a joined line; (0, empty path) when no segment holds it.
    std::pair<std::uint64_t, boost::filesystem::path> findLine(std::uint64_t line) const;
    // The message with every "<name>:<joined line>" turned into "<file>:<file line>",
    // and every other mention of the name into the first file's path.
    std::string rewriteMessage(const std::string& message) const;

    std::uint64_t lineCount = 0;
    std::string text;
    // The chunk's name as the script engine writes it in front of line numbers.
    std::string name;
    std::vector<Segment> segments;
};

} // namespace ut
