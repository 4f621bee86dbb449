#pragma once

#include "common/util/math/color.h"

#include <cstdint>
#include <string>
#include <vector>

class DataRow;
class IInDataStream;
class IOutDataStream;

// One icon layer of an alliance emblem. The field names are also the keys of
// the emblem's table form.
struct EmblemLayer
{
    std::string icon; // texture path under the emblem icon folder; empty for none
    Color color{255, 255, 255, 255};
    int32_t horizontal_alignment = 1;
    int32_t vertical_alignment = 1;
    int32_t rotation = 0;
    bool invert = false;
    int32_t size = 1;
    bool highlight = false;

    bool operator==(const EmblemLayer& other) const;
    bool operator!=(const EmblemLayer& other) const { return !(*this == other); }
};

// An alliance emblem: icon layers drawn in order. An alliance's emblem holds
// emblemTableLayers layers; the stream form carries any number.
using Emblem = std::vector<EmblemLayer>;

// Number of layers in the table form.
inline constexpr int emblemTableLayers = 4;
// Folder that every emblem icon lies under.
inline constexpr const char* emblemIconFolder = "data/textures/icons/";

// Whether icon is empty or a plain relative path under the emblem icon folder
// (no absolute path, drive letter, backslash, NUL, "." or ".." segment).
bool isSafeEmblemIcon(const std::string& icon);

IOutDataStream& operator<<(IOutDataStream& out, const EmblemLayer& layer);
// Throws std::out_of_range for a short stream and std::runtime_error for an
// unsafe icon path; the layer is then unchanged.
IInDataStream& operator>>(IInDataStream& in, EmblemLayer& layer);
// The layer count (32-bit signed), then every layer.
IOutDataStream& operator<<(IOutDataStream& out, const Emblem& emblem);
// Replaces the layers by the stream's. A negative count, a count beyond the
// bytes left or a bad layer throws, leaving the emblem unchanged.
IInDataStream& operator>>(IInDataStream& in, Emblem& emblem);

// Writes every layer N (from 1) into columns prefix + key + "_" + N of the
// row's table, creating missing columns.
void emblemToRow(DataRow& row, const Emblem& emblem, const std::string& prefix);
// Reads layers 1 to 4 from the row into the first four layers, growing the
// emblem to four layers first; later layers stay. A missing value gives the
// default, an unreadable one the default and a warning.
void emblemFromRow(const DataRow& row, Emblem& emblem, const std::string& prefix);
