#pragma once

#include "common/util/localization.h"

#include <string>
#include <utility>
#include <vector>

class IInDataStream;
class IOutDataStream;

namespace ut::Localization
{

// Localization proper lives with the mods; this text type stands here, beside
// the plural forms, because the foundation's own texts carry it.
// A text with named values, kept untranslated so that each reader translates
// it into their own language: the text refers to a value as "${name}", and the
// values are themselves translatable.
struct NamedFormat
{
    using Argument = std::pair<std::string, PluralForm>;

    std::string text;
    std::vector<Argument> arguments;

    NamedFormat() = default;
    explicit NamedFormat(std::string text, std::vector<Argument> arguments = {});
    // Replaces the text and drops the arguments.
    NamedFormat& operator=(const std::string& text);

    // True when the text is empty.
    bool empty() const;
    // The untranslated text with every "${name}" replaced by that value's singular.
    std::string evaluate() const;

    bool operator==(const NamedFormat& other) const = default;
};

// A text with positional values ("%s", "%1%"), untranslated, for error and
// payment messages that the reader translates.
struct Format
{
    std::string text;
    std::vector<PluralForm> arguments;

    bool operator==(const Format& other) const = default;
};

// The text in the active language with each value, translated, put in at its
// "${name}", argument by argument in list order. A placeholder without a value
// stays; a value without a placeholder is ignored.
std::string translate(const NamedFormat& format);

// Text, argument count (4 bytes), then each name and value.
IOutDataStream& operator<<(IOutDataStream& out, const NamedFormat& format);
// Replaces text and arguments. A count beyond what the stream holds, or a
// stream that ends early, throws std::out_of_range and leaves the format as it was.
IInDataStream& operator>>(IInDataStream& in, NamedFormat& format);

} // namespace ut::Localization
