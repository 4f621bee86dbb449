#include "common/util/localization.h"

#include "common/data/datastream.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/strings.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace
{

// The translation state. Without a language catalogue it holds the default
// plural rule and the cache of texts stripped of their comments. Readers share
// the mutex; writers take it whole through the timed guard.
struct LocalizationState
{
    std::shared_mutex localizationMutex;
    unsigned pluralCount = 2;
    int (*pluralFunction)(int) = ut::defaultPluralRule;
    std::unordered_map<std::string, std::string> translationCache;
};

LocalizationState& state()
{
    static LocalizationState instance;
    return instance;
}

} // namespace

namespace ut
{

int defaultPluralRule(int n)
{
    return n == 1 ? 0 : 1;
}

PluralForm::PluralForm(const std::string& text) : singular(text) {}

PluralForm::PluralForm(const std::string& singular, const std::string& plural, int count)
    : count(count), singular(singular), plural(plural)
{
}

PluralForm::PluralForm(const std::string& singular, const std::string& plural, const std::string& context, int count)
    : count(count), singular(singular), plural(plural), context(context)
{
}

std::string PluralForm::translated() const
{
    if (plural.empty())
        return Localization::translate(singular);
    return plural_with_context_t(singular, plural, context, count);
}

std::vector<std::string> toStrings(const std::vector<PluralForm>& forms)
{
    std::vector<std::string> result;
    result.reserve(forms.size());
    for (const auto& form : forms)
        result.push_back(form.singular);
    return result;
}

std::vector<std::pair<std::string, std::string>> toStrings(const std::vector<std::pair<std::string, PluralForm>>& forms)
{
    std::vector<std::pair<std::string, std::string>> result;
    result.reserve(forms.size());
    for (const auto& [key, form] : forms)
        result.emplace_back(key, form.singular);
    return result;
}

std::map<std::string, std::string> toStrings(const std::map<std::string, PluralForm>& forms)
{
    std::map<std::string, std::string> result;
    for (const auto& [key, form] : forms)
        result.emplace(key, form.singular);
    return result;
}

IOutDataStream& operator<<(IOutDataStream& out, const PluralForm& form)
{
    return out << uint32_t(form.count) << form.singular << form.plural << form.context;
}

IInDataStream& operator>>(IInDataStream& in, PluralForm& form)
{
    uint32_t count = 0;
    in >> count >> form.singular >> form.plural >> form.context;
    form.count = int32_t(count);
    return in;
}

namespace Localization
{

std::string translate(const std::string& text)
{
    if (text.empty())
        return text;

    auto& s = state();
    {
        std::shared_lock lock(s.localizationMutex);
        auto found = s.translationCache.find(text);
        // An empty cached value counts as missing.
        if (found != s.translationCache.end() && !found->second.empty())
            return found->second;
    }

    std::string messageId = removeComments(text);

    UT_TIMED_LOCK(lock, s.localizationMutex);
    // Without a catalogue the message id is the translation.
    s.translationCache[text] = messageId;
    return messageId;
}

std::string removeComments(const std::string& text, std::string* context)
{
    std::string result;
    result.reserve(text.size());
    std::string comments;
    bool inComment = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[i];
        if (!inComment)
        {
            if (c == '/' && i + 1 < n && text[i + 1] == '*')
            {
                inComment = true;
                ++i; // the '*' of the opening belongs to no end
            }
            else if (!(c == ' ' && i + 2 < n && text[i + 1] == '/' && text[i + 2] == '*'))
                result += c;
        }
        else if (c == '*' && i + 1 < n && text[i + 1] == '/' && text[i - 1] != '/')
        {
            inComment = false;
            ++i;
        }
        else
            comments += c;
    }
    if (context)
        *context = ut::trim(comments);
    return result;
}

std::string translatePlural(const std::string& singular, const std::string& plural, int n,
                            const std::string& /*context*/)
{
    auto& s = state();
    std::shared_lock lock(s.localizationMutex);
    unsigned index = unsigned(s.pluralFunction(n));
    if (s.pluralCount != 0 && index < s.pluralCount)
        return index != 0 ? plural : singular;
    return plural;
}

std::string getCachedTranslation(const std::string& text)
{
    auto& s = state();
    std::shared_lock lock(s.localizationMutex);
    auto found = s.translationCache.find(text);
    return found != s.translationCache.end() ? found->second : std::string();
}

} // namespace Localization

} // namespace ut

std::string plural_t(const std::string& singular, const std::string& plural, int n)
{
    return plural_with_context_t(singular, plural, "", n);
}

std::string plural_with_context_t(const std::string& singular, const std::string& plural, const std::string& context,
                                  int n)
{
    std::string result = ut::Localization::translatePlural(singular, plural, n, context);
    size_t at = result.find("${i}");
    if (at != std::string::npos)
        result.replace(at, 4, std::to_string(n));
    return result;
}

std::string operator""_t(const char* text, std::size_t)
{
    return ut::Localization::translate(std::string(text, std::strlen(text)));
}

std::string operator""_T(const char* text, std::size_t length)
{
    return std::string(text, length);
}
