#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <string>

// The interface of every object with an XML form: it writes itself into a
// property-tree node and reads itself back from one. Files are saved through
// the file securer.
class XmlSerializable
{
public:
    virtual ~XmlSerializable() = default;

    virtual void toXml(boost::property_tree::ptree& node) const = 0;
    virtual void fromXml(const boost::property_tree::ptree& node) = 0;
    // The object as one XML document without indentation and without a root added.
    void writeXml(std::ostream& stream) const;

    // Saves the object under a root element of the given name.
    void saveToFile(const boost::filesystem::path& path, const std::string& rootName) const;
    // 0 loaded, 1 missing file or empty document. Malformed or too deeply
    // nested text throws boost::property_tree::xml_parser_error.
    int loadFromFile(const boost::filesystem::path& path);
    std::string toXmlString(const std::string& rootName) const;
    int loadFromString(const std::string& text);
};

namespace ut
{

// Writes the tree as an XML file through the file securer. Throws when the
// file cannot be written; the previous file then stays as it was.
void saveXml(const boost::property_tree::ptree& tree, const boost::filesystem::path& path);
// 0 read, 1 file not found (tree untouched). Throws
// boost::property_tree::xml_parser_error for malformed, oversized or too deeply
// nested documents.
int loadXml(boost::property_tree::ptree& tree, const boost::filesystem::path& path);
// Appends one "line" child per line of the text.
void writeLines(boost::property_tree::ptree& node, const std::string& text);
// The "line" children joined by line feeds.
std::string readLines(const boost::property_tree::ptree& node);

} // namespace ut
