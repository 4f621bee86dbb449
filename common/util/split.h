#pragma once

#include <list>
#include <set>
#include <string>
#include <vector>

// Cutting texts into pieces, and the comparison that orders embedded numbers by value.
namespace ut
{

// Cuts at every byte of `delimiters`; adjacent delimiters give empty pieces, so
// the result always has one piece more than the text has delimiter bytes.
std::vector<std::string> split(const std::string& text, const std::string& delimiters);
// As above; `out` is emptied first.
void split(const std::string& text, const std::string& delimiters, std::list<std::string>& out);
// As above on 16-bit units; a unit is a delimiter when it equals one of the (ASCII) delimiter bytes.
std::vector<std::u16string> split(const std::u16string& text, const std::string& delimiters);

// Cuts at every non-overlapping occurrence of a whole separator text; occurrences plus one pieces.
// An empty separator gives the whole text as one piece.
std::vector<std::string> splitAt(std::string text, const std::string& separator);

// Alternating runs of delimiter and non-delimiter bytes that together give back the text.
std::vector<std::string> tokenize(const std::string& text, const std::set<char>& delimiters);
std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters);

// The words of a command line: spaces separate, double quotes group (and may give
// empty words); once `maxSplits` words are taken (negative: no limit) the rest of
// the line is the last word. An unterminated quote gives an empty result.
std::vector<std::string> splitArguments(const std::string& text, int maxSplits);

// Whether `a` goes before `b`, ignoring ASCII case and comparing digit runs by
// value. Digit runs too large for a 32-bit int order after every fitting number.
bool naturalLess(const std::string& a, const std::string& b, bool ascending);

} // namespace ut
