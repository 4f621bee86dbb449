#include "common/util/split.h"

#include "common/util/strings.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <type_traits>

namespace ut
{

namespace
{

template <class String>
std::vector<String> splitAtBytes(const String& text, const std::string& delimiters)
{
    std::vector<String> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Compare values, so a 16-bit unit matches the delimiter byte of the same value.
        const auto unit = static_cast<std::make_unsigned_t<typename String::value_type>>(text[i]);
        bool isDelimiter = false;
        for (char d : delimiters)
        {
            if (unit == static_cast<unsigned char>(d))
            {
                isDelimiter = true;
                break;
            }
        }
        if (isDelimiter)
        {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of decimal digits as a 32-bit int; false when it is no digit run or does not fit.
bool readNumber(const std::string& token, int& value)
{
    if (token.empty() || !isDigit(token[0]))
        return false;
    long long accumulated = 0;
    for (char c : token)
    {
        accumulated = accumulated * 10 + (c - '0');
        if (accumulated > INT_MAX)
            return false;
    }
    value = static_cast<int>(accumulated);
    return true;
}

// Orders two tokens: fitting numbers by value and before digit runs too large
// to fit; everything else by bytes. A total preorder, so sorts stay defined.
int compareTokens(const std::string& a, const std::string& b)
{
    int numberA = 0;
    int numberB = 0;
    const bool fitsA = readNumber(a, numberA);
    const bool fitsB = readNumber(b, numberB);
    if (fitsA && fitsB)
        return numberA < numberB ? -1 : (numberB < numberA ? 1 : 0);
    if (fitsA && isDigit(b[0]))
        return -1;
    if (fitsB && !a.empty() && isDigit(a[0]))
        return 1;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

} // namespace

std::vector<std::string> split(const std::string& text, const std::string& delimiters)
{
    return splitAtBytes(text, delimiters);
}

void split(const std::string& text, const std::string& delimiters, std::list<std::string>& out)
{
    std::vector<std::string> pieces = splitAtBytes(text, delimiters);
    out.assign(std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

std::vector<std::u16string> split(const std::u16string& text, const std::string& delimiters)
{
    return splitAtBytes(text, delimiters);
}

std::vector<std::string> splitAt(std::string text, const std::string& separator)
{
    if (separator.empty())
        return {std::move(text)};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t match = text.find(separator);
    while (match != std::string::npos)
    {
        pieces.push_back(text.substr(start, match - start));
        start = match + separator.size();
        match = text.find(separator, start);
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> tokenize(const std::string& text, const std::set<char>& delimiters)
{
    std::vector<std::string> runs;
    if (text.empty())
        return runs;
    std::string current(1, text[0]);
    bool currentIsDelimiter = delimiters.count(text[0]) > 0;
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        const bool isDelimiter = delimiters.count(text[i]) > 0;
        if (isDelimiter != currentIsDelimiter)
        {
            runs.push_back(std::move(current));
            current.clear();
            currentIsDelimiter = isDelimiter;
        }
        current += text[i];
    }
    runs.push_back(std::move(current));
    return runs;
}

std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters)
{
    return tokenize(text, std::set<char>(delimiters.begin(), delimiters.end()));
}

std::vector<std::string> splitArguments(const std::string& text, int maxSplits)
{
    std::vector<std::string> words;
    std::string word;
    bool quoting = false;
    for (char c : text)
    {
        const bool limitReached = maxSplits >= 0 && words.size() >= static_cast<std::size_t>(maxSplits);
        if (!limitReached && c == '"')
        {
            if (quoting || !word.empty())
                words.push_back(word);
            quoting = !quoting;
            word.clear();
            continue;
        }
        if (!limitReached && c == ' ' && !quoting)
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    word = trim(word);
    if (!word.empty())
        words.push_back(word);
    if (quoting)
        return {};
    return words;
}

bool naturalLess(const std::string& a, const std::string& b, bool ascending)
{
    static const std::string digits = "0123456789";
    const std::vector<std::string> tokensA = tokenize(toUpper(a), digits);
    const std::vector<std::string> tokensB = tokenize(toUpper(b), digits);
    const std::size_t shared = std::min(tokensA.size(), tokensB.size());
    for (std::size_t i = 0; i < shared; ++i)
    {
        const int order = compareTokens(tokensA[i], tokensB[i]);
        if (order != 0)
            return ascending ? order < 0 : order > 0;
    }
    return tokensA.size() < tokensB.size();
}

} // namespace ut
