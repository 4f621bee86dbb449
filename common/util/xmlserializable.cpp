#include "common/util/xmlserializable.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/filesecurer.h"
#include "common/util/diagnostics/log.h"
#include "common/util/split.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fstream>
#include <sstream>
#include <string_view>

namespace pt = boost::property_tree;

namespace
{

// XML from other players is read by a recursive parser: refuse what could
// exhaust the stack or memory before it gets there.
constexpr int maximumDepth = 256;
constexpr size_t maximumSize = 256u * 1024 * 1024;

const auto fileSettings = pt::xml_writer_make_settings<std::string>('\t', 1, "utf-8");

// Counts element nesting, skipping what the parser skips: comments,
// processing instructions, declarations (a DOCTYPE with its internal subset),
// CDATA and quoted attribute values. The parser stops at the first NUL, so the
// scan does too. A closing tag with nothing open is malformed.
void checkNesting(const std::string& whole)
{
    const std::string_view text(whole.c_str());
    int depth = 0;
    size_t line = 1;
    auto refuse = [&](const char* message) { throw pt::xml_parser_error(message, "", line); };
    auto countLines = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            line += text[i] == '\n';
    };
    auto skipPast = [&](size_t from, std::string_view end) -> size_t {
        size_t at = text.find(end, from);
        if (at == std::string_view::npos)
            return text.size();
        countLines(from, at);
        return at + end.size();
    };
    // The parser skips a DOCTYPE to its first '>' outside brackets, counting
    // nested brackets in the internal subset and nothing else: quotes and
    // comments inside the subset are plain text to it, and so they are here.
    auto skipDoctype = [&](size_t from) -> size_t {
        size_t j = from;
        while (j < text.size() && text[j] != '>')
        {
            if (text[j] != '[')
            {
                ++j;
                continue;
            }
            int brackets = 1;
            for (++j; j < text.size() && brackets > 0; ++j)
                brackets += text[j] == '[' ? 1 : text[j] == ']' ? -1 : 0;
        }
        countLines(from, j);
        return j + 1;
    };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };

    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (c == '\n')
            ++line;
        if (c != '<')
        {
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0)
            i = skipPast(i + 4, "-->");
        else if (text.compare(i, 9, "<![CDATA[") == 0)
            i = skipPast(i + 9, "]]>");
        else if (text.compare(i, 2, "<?") == 0)
            i = skipPast(i + 2, "?>");
        else if (text.compare(i, 9, "<!DOCTYPE") == 0 && i + 9 < text.size() && isSpace(text[i + 9]))
            i = skipDoctype(i + 9);
        else if (text.compare(i, 2, "<!") == 0)
            i = skipPast(i + 2, ">");
        else if (text.compare(i, 2, "</") == 0)
        {
            if (depth == 0)
                refuse("xml closing tag without an open element");
            --depth;
            i = skipPast(i + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j)
            {
                char d = text[j];
                if (d == '\n')
                    ++line;
                if (quote)
                {
                    if (d == quote)
                        quote = 0;
                }
                else if (d == '"' || d == '\'')
                    quote = d;
                else if (d == '>')
                    break;
            }
            bool selfClosing = j < text.size() && j > i + 1 && text[j - 1] == '/';
            if (!selfClosing && ++depth > maximumDepth)
                refuse("xml document nested too deeply");
            i = j + 1;
        }
    }
}

void readChecked(pt::ptree& tree, const std::string& text)
{
    if (text.size() > maximumSize)
        throw pt::xml_parser_error("xml document too large", "", 0);
    checkNesting(text);
    std::istringstream stream(text);
    pt::read_xml(stream, tree, pt::xml_parser::trim_whitespace);
}

int loadFirstNode(XmlSerializable& object, const pt::ptree& tree)
{
    if (tree.empty())
        return 1;
    object.fromXml(tree.front().second);
    return 0;
}

} // namespace

void XmlSerializable::writeXml(std::ostream& stream) const
{
    pt::ptree tree;
    toXml(tree);
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
}

void XmlSerializable::saveToFile(const boost::filesystem::path& path, const std::string& rootName) const
{
    pt::ptree tree;
    toXml(tree.add_child(pt::ptree::path_type(rootName, '\0'), pt::ptree()));
    ut::saveXml(tree, path);
}

int XmlSerializable::loadFromFile(const boost::filesystem::path& path)
{
    pt::ptree tree;
    if (ut::loadXml(tree, path) != 0)
        return 1;
    return loadFirstNode(*this, tree);
}

std::string XmlSerializable::toXmlString(const std::string& rootName) const
{
    pt::ptree tree;
    toXml(tree.add_child(pt::ptree::path_type(rootName, '\0'), pt::ptree()));
    std::ostringstream stream;
    pt::write_xml(stream, tree, fileSettings);
    return stream.str();
}

int XmlSerializable::loadFromString(const std::string& text)
{
    pt::ptree tree;
    readChecked(tree, text);
    return loadFirstNode(*this, tree);
}

namespace ut
{

void saveXml(const pt::ptree& tree, const boost::filesystem::path& path)
{
    Log::instance().trace(TraceType::io) << "Saving xml file: " << path << std::endl;

    FileSecurer securer;
    securer.prepareWrite(path, 0);
    const auto written = securer.backupPath();

    bool ok = false;
    try
    {
        std::ofstream file(written.string(), std::ios::out | std::ios::trunc);
        if (file.is_open())
        {
            pt::write_xml(file, tree, fileSettings);
            file.close();
            ok = !file.fail();
        }
    }
    catch (const std::exception&)
    {
        ok = false;
    }
    if (!ok)
    {
        // A cut-short file must never replace the good one.
        securer.disarm();
        ut::removeFileQuietly(written);
        throw std::runtime_error("Unable to write xml file " + ut::quoted(path));
    }
}

int loadXml(pt::ptree& tree, const boost::filesystem::path& path)
{
    Log::instance().trace(TraceType::io) << "Loading xml file: " << path << std::endl;

    FileSecurer::restore(path);
    if (!ut::exists(path))
    {
        Log::instance().trace(TraceType::io) << "Xml file not found: " << path << std::endl;
        return 1;
    }
    readChecked(tree, ut::readFile(path));
    return 0;
}

void writeLines(pt::ptree& node, const std::string& text)
{
    for (const auto& line : ut::split(text, "\n"))
        node.add_child(pt::ptree::path_type("line", '\0'), pt::ptree(line));
}

std::string readLines(const pt::ptree& node)
{
    std::string text;
    bool first = true;
    for (const auto& child : node)
    {
        if (child.first != "line")
            continue;
        if (!first)
            text += '\n';
        text += child.second.data();
        first = false;
    }
    return text;
}

} // namespace ut
