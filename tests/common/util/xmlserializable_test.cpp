#include "common/util/xmlserializable.h"

#include "common/util/diagnostics/files.h"

#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace
{

// A small design-like object: a name attribute and a list of parts.
struct Design : XmlSerializable
{
    std::string name;
    std::vector<int> parts;

    void toXml(pt::ptree& node) const override
    {
        node.put("<xmlattr>.name", name);
        for (int p : parts)
            node.add("part", p);
    }
    void fromXml(const pt::ptree& node) override
    {
        name = node.get<std::string>("<xmlattr>.name", "");
        parts.clear();
        for (const auto& child : node)
            if (child.first == "part")
                parts.push_back(child.second.get_value<int>());
    }
};

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

} // namespace

TEST(XmlFiles, SavedDesignLoadsBackUnderAnyRootName)
{
    test::TempFolder folder;
    fs::path file = folder.file("ship.xml");
    Design design;
    design.name = "Hauler \"Mk2\" & co";
    design.parts = {3, 1, 2};
    design.saveToFile(file, "design");

    std::string text = ut::readFile(file);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<design", 0), 0u) << text;
    EXPECT_NE(text.find("\n\t<part>3</part>"), std::string::npos) << text;
    EXPECT_FALSE(ut::exists(file.string() + "~"));

    Design loaded;
    ASSERT_EQ(loaded.loadFromFile(file), 0);
    EXPECT_EQ(loaded.name, design.name);
    EXPECT_EQ(loaded.parts, design.parts);

    Design fromText;
    ASSERT_EQ(fromText.loadFromString(design.toXmlString("other")), 0);
    EXPECT_EQ(fromText.parts, design.parts);
}

TEST(XmlFiles, MissingEmptyAndMalformedDocuments)
{
    test::TempFolder folder;
    Design design;
    design.name = "untouched";
    EXPECT_EQ(design.loadFromFile(folder.file("missing.xml")), 1);
    EXPECT_EQ(design.loadFromString(""), 1);
    EXPECT_THROW(design.loadFromString("<a><b></a>"), pt::xml_parser_error);
    EXPECT_EQ(design.name, "untouched");
}

TEST(XmlFiles, BackupOfInterruptedSaveIsRestoredBeforeLoading)
{
    test::TempFolder folder;
    fs::path file = folder.file("only-backup.xml");
    std::ofstream(file.string() + "~") << "<design name=\"saved\"><part>7</part></design>";
    Design design;
    ASSERT_EQ(design.loadFromFile(file), 0);
    EXPECT_EQ(design.name, "saved");
    EXPECT_TRUE(ut::exists(file));
    EXPECT_FALSE(ut::exists(file.string() + "~"));
}

TEST(XmlFiles, DeepNestingIsRefusedBeforeParsing)
{
    Design design;
    EXPECT_NO_THROW(design.loadFromString(nested(256)));
    EXPECT_THROW(design.loadFromString(nested(257)), pt::xml_parser_error);
    EXPECT_THROW(design.loadFromString(nested(100000)), pt::xml_parser_error);
    // Markup inside comments, CDATA and attribute values does not count.
    std::string decoy = "<a x=\"" + std::string(300, '>') + "\"><!--" + nested(300) + "--><![CDATA[" +
                        std::string(300, '<') + "]]><b/></a>";
    EXPECT_EQ(design.loadFromString(decoy), 0);
}

TEST(XmlFiles, DoctypeSubsetBuysNoExtraNesting)
{
    auto subsetThenNesting = [](int depth, const std::string& subsetExtra) {
        std::string subset;
        for (int i = 0; i < depth; ++i)
            subset += "</a>";
        return "<!DOCTYPE r [" + subsetExtra + subset + "]>" + nested(depth);
    };
    Design design;
    // Closing tags hidden in the subset would otherwise pay for real levels.
    EXPECT_THROW(design.loadFromString(subsetThenNesting(300, "")), pt::xml_parser_error);
    EXPECT_THROW(design.loadFromString(subsetThenNesting(100000, "")), pt::xml_parser_error);
    // A bracket in a quoted string still ends the subset, as it does for the parser.
    EXPECT_THROW(design.loadFromString(subsetThenNesting(300, "<!ENTITY q \"]\">")), pt::xml_parser_error);
    // A closing tag with nothing open is malformed.
    EXPECT_THROW(design.loadFromString("<a/></a>" + nested(10)), pt::xml_parser_error);

    // An ordinary subset, with nested brackets and a comment, still loads.
    std::string withSubset = "<!DOCTYPE design [ <!ENTITY x \"y\"> <!-- [a [b]] > --> ]>\n"
                             "<design name=\"d\"><part>1</part></design>";
    ASSERT_EQ(design.loadFromString(withSubset), 0);
    EXPECT_EQ(design.name, "d");
    EXPECT_EQ(design.parts, std::vector<int>{1});
}

TEST(XmlFiles, WriteXmlHasNoRootAndNoLineBreaks)
{
    Design design;
    design.name = "n";
    design.parts = {1, 2};
    std::ostringstream stream;
    design.writeXml(stream);
    std::string text = stream.str();
    EXPECT_NE(text.find("<part>1</part><part>2</part>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<design"), std::string::npos);
}

TEST(XmlFiles, LinesRoundTripKeepingEmptyLines)
{
    pt::ptree node;
    node.add("other", "skip");
    ut::writeLines(node, "a\n\nb");
    EXPECT_EQ(node.count("line"), 3u);
    EXPECT_EQ(ut::readLines(node), "a\n\nb");
    EXPECT_EQ(ut::readLines(pt::ptree()), "");
}

// A save whose write fails part-way (file size limit) must leave the previous
// file loadable. Runs in a child so the limit stays there; exits 0 on success.
void saveOverLimitAndCheck(const fs::path& file)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Design big;
    big.name = "big";
    big.parts.assign(20000, 12345);
    bool threw = false;
    try
    {
        big.saveToFile(file, "design");
    }
    catch (const std::exception&)
    {
        threw = true;
    }
    Design loaded;
    bool intact = loaded.loadFromFile(file) == 0 && loaded.name == "original";
    bool clean = !ut::exists(file.string() + "~") && !ut::exists(file.string() + "~.tmp");
    std::exit(threw && intact && clean ? 0 : 1);
}

TEST(XmlFiles, FailedSaveKeepsPreviousFile)
{
    test::TempFolder folder;
    fs::path file = folder.file("keep.xml");
    Design original;
    original.name = "original";
    original.saveToFile(file, "design");
    EXPECT_EXIT(saveOverLimitAndCheck(file), ::testing::ExitedWithCode(0), "");
}
