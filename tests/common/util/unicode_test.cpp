#include "common/util/unicode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(Unicode, WideningDecodesValidSequences)
{
    EXPECT_EQ(ut::toWide(""), u"");
    EXPECT_EQ(ut::toWide("Az~"), u"Az~");
    EXPECT_EQ(ut::toWide("\xC3\xA9"), std::u16string(1, char16_t(0x00E9)));
    EXPECT_EQ(ut::toWide("\xE2\x82\xAC"), std::u16string(1, char16_t(0x20AC)));
    EXPECT_EQ(ut::toWide("\xF0\x9F\x98\x80"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
}

TEST(Unicode, WideningSkipsMalformedInput)
{
    struct Case
    {
        const char* bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xC3\x41", u""},                 // the A is consumed by the broken sequence
        {"\x41\xE2\x82", u"A"},            // cut at the end
        {"\xC0\x80", u""},                 // overlong
        {"\xE0\x80\x80", u""},             // overlong
        {"\xF0\x80\x80\x80", u""},         // overlong
        {"\xED\xA0\x80", u""},             // encoded surrogate
        {"\xF4\x90\x80\x80", u""},         // above U+10FFFF
        {"\xF5x", u"x"},                   // invalid lead
        {"a\x80" "b", u"ab"},              // stray continuation byte
        {"\xE2\x82" "A" "B", u"B"},        // broken three-byte sequence drops the breaking byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toWide(c.bytes), c.expected) << c.bytes;
}

TEST(Unicode, NarrowingEncodesUnitsAndDropsLoneSurrogates)
{
    struct Case
    {
        std::u16string units;
        std::string expected;
    };
    const Case cases[] = {
        {{char16_t(0x00E9)}, "\xC3\xA9"},
        {{char16_t(0x20AC)}, "\xE2\x82\xAC"},
        {{char16_t(0xD83D), char16_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {{char16_t(0xD83D), char16_t(0x0041)}, ""},
        {{char16_t(0xDE00)}, ""},
        {{char16_t(0x0041), char16_t(0xD83D)}, "A"},
        {{char16_t(0xFFFF)}, "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toUtf8(c.units), c.expected);
}

TEST(Unicode, RoundTripKeepsValidText)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 1 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF end";
    EXPECT_EQ(ut::toUtf8(ut::toWide(text)), text);
    EXPECT_EQ(ut::toUtf8(ut::toWide(text).c_str()), text);
}

TEST(Unicode, NullWideTextIsACallerError)
{
    EXPECT_THROW(ut::toUtf8(static_cast<const char16_t*>(nullptr)), std::logic_error);
}
