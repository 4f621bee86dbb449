#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IInDataStream;
class IOutDataStream;

namespace ut
{

// The two-form plural rule used until a language brings its own: form 0 for a
// count of exactly 1, form 1 for every other count (0 and negatives included).
int defaultPluralRule(int n);

// A text kept untranslated until it is shown: a plain text, or a singular and
// plural pair (with an optional translation context) chosen by a count.
struct PluralForm
{
    int count = 0;
    std::string singular;
    std::string plural;
    std::string context;

    PluralForm() = default;
    // A plain text: count 0, no plural, no context.
    PluralForm(const std::string& text);
    PluralForm(const std::string& singular, const std::string& plural, int count);
    PluralForm(const std::string& singular, const std::string& plural, const std::string& context, int count);

    // The text in the current language; a plural pair has "${i}" replaced by the count.
    std::string translated() const;

    bool operator==(const PluralForm& other) const = default;
};

// Count (4 bytes), then singular, plural and context as texts.
IOutDataStream& operator<<(IOutDataStream& out, const PluralForm& form);
// Throws std::out_of_range when the stream ends early.
IInDataStream& operator>>(IInDataStream& in, PluralForm& form);

// Every text as a plain-text plural form; order kept.
template <class Strings>
std::vector<PluralForm> toPluralForms(const Strings& texts)
{
    std::vector<PluralForm> result;
    result.reserve(texts.size());
    for (const auto& text : texts)
        result.emplace_back(text);
    return result;
}

// Pairs of (key, text) as (key, plain-text plural form); order kept.
template <class Key, class Text>
std::vector<std::pair<Key, PluralForm>> toPluralForms(const std::vector<std::pair<Key, Text>>& pairs)
{
    std::vector<std::pair<Key, PluralForm>> result;
    result.reserve(pairs.size());
    for (const auto& [key, text] : pairs)
        result.emplace_back(key, PluralForm(text));
    return result;
}

template <class Key, class Text, class Less>
std::map<Key, PluralForm, Less> toPluralForms(const std::map<Key, Text, Less>& texts)
{
    std::map<Key, PluralForm, Less> result;
    for (const auto& [key, text] : texts)
        result.emplace(key, PluralForm(text));
    return result;
}

// Every plural form as its untranslated singular text.
std::vector<std::string> toStrings(const std::vector<PluralForm>& forms);
std::vector<std::pair<std::string, std::string>> toStrings(const std::vector<std::pair<std::string, PluralForm>>& forms);
std::map<std::string, std::string> toStrings(const std::map<std::string, PluralForm>& forms);

// Translation of the game's texts into the active language. Without a loaded
// language catalogue a text translates to itself without its translator
// comments, and plurals follow the default rule. Any thread.
namespace Localization
{

// The text in the active language, from a cache filled on first use; the
// empty text is returned at once.
std::string translate(const std::string& text);

// The text without its "/* ... */" comments (a blank right before a comment
// goes too); the comments' contents, trimmed, go to context when given.
std::string removeComments(const std::string& text, std::string* context = nullptr);

// The singular or plural text chosen for n, without replacing "${i}".
std::string translatePlural(const std::string& singular, const std::string& plural, int n,
                            const std::string& context);

// The cached translation of the text, or the empty text; never translates.
std::string getCachedTranslation(const std::string& text);

} // namespace Localization

} // namespace ut

// The singular or plural text chosen for n, with its first "${i}" replaced by n.
std::string plural_t(const std::string& singular, const std::string& plural, int n);
std::string plural_with_context_t(const std::string& singular, const std::string& plural, const std::string& context,
                                  int n);

// A literal translated where it stands (up to its first zero character).
std::string operator""_t(const char* text, std::size_t length);
// A literal only marked for translation; it is translated where it is shown.
std::string operator""_T(const char* text, std::size_t length);
