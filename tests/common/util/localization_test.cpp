#include "common/util/localization.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The translation cache is process-wide: every test uses texts of its own.

TEST(Localization, EmptyTextTranslatesToItselfWithoutCaching)
{
    EXPECT_EQ(ut::Localization::translate(""), "");
    EXPECT_EQ(ut::Localization::getCachedTranslation(""), "");
}

TEST(Localization, WithoutCatalogueATextTranslatesToItselfWithoutCommentsAndIsCached)
{
    const std::string key = "Turret /* Workshop Tag, cache test */";
    EXPECT_EQ(ut::Localization::getCachedTranslation(key), "");
    EXPECT_EQ(ut::Localization::translate(key), "Turret");
    EXPECT_EQ(ut::Localization::getCachedTranslation(key), "Turret");
    EXPECT_EQ(ut::Localization::translate(key), "Turret");
}

TEST(Localization, TextMadeOnlyOfACommentTranslatesToEmpty)
{
    const std::string key = "/* only a hint for translators */";
    EXPECT_EQ(ut::Localization::translate(key), "");
    EXPECT_EQ(ut::Localization::translate(key), "");
    EXPECT_EQ(ut::Localization::getCachedTranslation(key), "");
}

TEST(Localization, RemovesCommentsAndCollectsThemAsContext)
{
    struct Case
    {
        const char* text;
        const char* result;
        const char* context;
    };
    const Case cases[] = {
        {"Turret /* Workshop Tag */", "Turret", "Workshop Tag"},
        {"Gained %1% /* Ex: Gained {5 Pilots} */", "Gained %1%", "Ex: Gained {5 Pilots}"},
        {"Infinite /* Time Duration */", "Infinite", "Time Duration"},
        {"Ship/*joined*/yard", "Shipyard", "joined"},
        {"a /* one */ b /* two */", "a b", "one  two"},
        {"/* start */ text", " text", "start"},
        {"a/b */c", "a/b */c", ""},
        {"open /* never closed", "open", "never closed"},
        {"x /*/ y */z", "xz", "/ y"},
        {"x /* a /*/ b */z", "xz", "a /*/ b"},
        {"two  /*c*/", "two ", "c"},
        {"plain", "plain", ""},
    };
    for (const auto& c : cases)
    {
        std::string context = "stale";
        EXPECT_EQ(ut::Localization::removeComments(c.text, &context), c.result) << c.text;
        EXPECT_EQ(context, c.context) << c.text;
    }
}

TEST(Localization, LiteralSuffixesTranslateOrOnlyMark)
{
    using namespace std::string_literals;
    EXPECT_EQ("k /*10^3, literal test*/"_t, "k");
    EXPECT_EQ("k /*10^3, literal test*/"_T, "k /*10^3, literal test*/");
    // A translated literal ends at its first zero character.
    EXPECT_EQ("cut\0tail"_t, "cut");
}

TEST(Localization, PluralsFollowTheDefaultTwoFormRule)
{
    EXPECT_EQ(ut::defaultPluralRule(1), 0);
    for (int n : {0, 2, -1, -2147483647 - 1, 2147483647})
        EXPECT_EQ(ut::defaultPluralRule(n), 1) << n;

    EXPECT_EQ(plural_t("${i} ship", "${i} ships", 1), "1 ship");
    EXPECT_EQ(plural_t("${i} ship", "${i} ships", 0), "0 ships");
    EXPECT_EQ(plural_t("${i} ship", "${i} ships", 3), "3 ships");
    EXPECT_EQ(plural_t("${i} ship", "${i} ships", -1), "-1 ships");
    EXPECT_EQ(plural_t("${i} of ${i}", "${i} of ${i}", 7), "7 of ${i}");
    EXPECT_EQ(plural_with_context_t("one crate", "${i} crates", "Cargo", 4), "4 crates");
    EXPECT_EQ(ut::Localization::translatePlural("${i} ship", "${i} ships", 5, ""), "${i} ships");
}

TEST(Localization, PluralTextsKeepTheirComments)
{
    EXPECT_EQ(plural_t("1 day /*x*/", "${i} days /*x*/", 2), "2 days /*x*/");
}

TEST(Localization, ConcurrentTranslationsAgree)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 500; ++i)
            {
                std::string key = "Concurrent " + std::to_string(i % 37) + " /* thread " + std::to_string(t) + " */";
                if (ut::Localization::translate(key) != "Concurrent " + std::to_string(i % 37))
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(PluralForm, PlainTextTranslatesLikeTheText)
{
    ut::PluralForm plain("Station /* plural form test */");
    EXPECT_EQ(plain.count, 0);
    EXPECT_TRUE(plain.plural.empty());
    EXPECT_EQ(plain.translated(), ut::Localization::translate("Station /* plural form test */"));
    // A plain text's "${i}" is not replaced.
    EXPECT_EQ(ut::PluralForm("${i} left").translated(), "${i} left");

    ut::PluralForm counted("${i} sector", "${i} sectors", 3);
    EXPECT_EQ(counted.translated(), "3 sectors");
    EXPECT_EQ(ut::PluralForm("${i} sector", "${i} sectors", "Map", 1).translated(), "1 sector");
}

TEST(PluralForm, EqualOnlyWhenAllFourFieldsAre)
{
    ut::PluralForm a("${i} ship", "${i} ships", 2);
    EXPECT_EQ(a, ut::PluralForm("${i} ship", "${i} ships", 2));
    EXPECT_NE(a, ut::PluralForm("${i} ship", "${i} ships", 3));
    EXPECT_NE(a, ut::PluralForm("${i} ship", "${i} ships", "ctx", 2));
    EXPECT_NE(a, ut::PluralForm("${i} ship", "${i} boats", 2));
    EXPECT_NE(a, ut::PluralForm("${i} boat", "${i} ships", 2));
}

TEST(PluralForm, ContainerConversionsRoundTrip)
{
    std::vector<std::string> texts = {"a", "", "c /* hint */"};
    auto forms = ut::toPluralForms(texts);
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[2], ut::PluralForm("c /* hint */"));
    EXPECT_EQ(ut::toStrings(forms), texts);

    std::vector<std::pair<std::string, std::string>> pairs = {{"z", "last"}, {"a", "first"}};
    auto pairForms = ut::toPluralForms(pairs);
    EXPECT_EQ(pairForms[0].first, "z");
    EXPECT_EQ(pairForms[0].second, ut::PluralForm("last"));
    EXPECT_EQ(ut::toStrings(pairForms), pairs);

    std::map<std::string, std::string> map = {{"k1", "v1"}, {"k2", "v2"}};
    auto mapForms = ut::toPluralForms(map);
    EXPECT_EQ(mapForms.at("k2"), ut::PluralForm("v2"));
    EXPECT_EQ(ut::toStrings(mapForms), map);
}

TEST(PluralForm, StreamFormRoundTripsIncludingEmptyTexts)
{
    const ut::PluralForm forms[] = {
        ut::PluralForm(""),
        ut::PluralForm("${i} ship", "${i} ships", "Fleet", -3),
        ut::PluralForm("a", "", 2147483647),
    };
    DataStream stream;
    for (const auto& form : forms)
        stream << form;
    // count and three text lengths: 16 bytes for empty texts.
    EXPECT_EQ(stream.size(), 16u + (16 + 9 + 10 + 5) + (16 + 1));
    for (const auto& form : forms)
    {
        ut::PluralForm back("stale", "stale", "stale", 9);
        stream >> back;
        EXPECT_EQ(back, form);
    }
    ut::PluralForm past;
    EXPECT_THROW(stream >> past, std::out_of_range);
}
