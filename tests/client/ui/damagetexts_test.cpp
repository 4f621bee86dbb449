#include "client/ui/damagetexts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

TEST(DamageTexts, TypesShowTheirNamesWithoutTranslatorNotes)
{
    struct Case
    {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{-1, "None"},      {0, "Physical"}, {1, "Energy"},    {2, "Anti Matter"},
                          {3, "Electric"},   {4, "Plasma"},   {5, "Fragments"}, {6, ""},
                          {-2, ""}};
    for (const Case& c : cases)
    {
        const auto type = static_cast<DamageType>(c.value);
        EXPECT_EQ(toText(type), c.text) << c.value;
        std::ostringstream out;
        out << type;
        EXPECT_EQ(out.str(), c.text) << c.value;
    }
}

TEST(DamageTexts, SourcesShowTheirNamesUnchanged)
{
    struct Case
    {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{-1, "Invalid"},  {0, "Weaponry"}, {1, "Collision"}, {2, "Decay"},
                          {3, "Arbitrary"}, {4, "Torpedo"},  {5, ""},          {-2, ""}};
    for (const Case& c : cases)
    {
        const auto source = static_cast<DamageSource>(c.value);
        EXPECT_EQ(toText(source), c.text) << c.value;
        std::ostringstream out;
        out << source;
        EXPECT_EQ(out.str(), c.text) << c.value;
    }
}

} // namespace
