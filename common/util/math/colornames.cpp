#include "common/util/math/colornames.h"

#include "common/util/diagnostics/resourcemanager.h"
#include "common/util/split.h"
#include "common/util/strings.h"

#include <locale>
#include <sstream>

namespace
{

// A blank between a lower-case letter and a directly following capital, digit
// or other sign: "DarkSlateGray4" -> "Dark Slate Gray 4"; "ABCdef" stays.
std::string splitCamelCase(const std::string& name)
{
    std::string out;
    bool afterLower = false;
    for (char c : name)
    {
        const bool lower = c >= 'a' && c <= 'z';
        if (!lower && c != ' ' && afterLower)
        {
            out += ' ';
            afterLower = false;
        }
        if (lower)
            afterLower = true;
        else if (c == ' ')
            afterLower = false;
        out += c;
    }
    return out;
}

std::string capitalizeWords(const std::string& text)
{
    std::istringstream words(text);
    words.imbue(std::locale::classic());
    std::string word, out;
    while (words >> word)
        out += ut::capitalize(word) + " ";
    return ut::trim(out);
}

// Numbered variants 1 to 4 take a prefix word in place of their last digit.
std::string nameVariant(std::string name)
{
    static const char* const prefixes[] = {"Star ", "Eternal ", "Infinity ", "Solar "};
    if (name.empty())
        return name;
    const char last = name.back();
    if (last < '1' || last > '4')
        return name;
    if (name.size() >= 2)
        name.erase(name.size() - 2);
    return prefixes[last - '1'] + name;
}

} // namespace

ColorNames loadColorNames(const std::string& path)
{
    ColorNames names;
    for (const std::string& line : ut::split(ut::ResourceManager::instance().getResourceString(path), "\n"))
    {
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        int r, g, b;
        if (!(in >> r >> g >> b))
            continue;

        std::string word, name;
        while (in >> word)
            name += (name.empty() ? "" : " ") + word;
        name = nameVariant(capitalizeWords(splitCamelCase(ut::trim(name))));
        names.emplace(Color(r, g, b), name);
    }
    return names;
}
