#include "common/data/column.h"

#include "common/data/containerencoding.h"
#include "common/data/datastream.h"
#include "common/util/math/color.h"
#include "common/util/math/mathtext.h"
#include "common/util/math/matrix.h"
#include "common/util/tostring.h"
#include "common/util/uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <type_traits>

namespace
{

// Type id of each value type, and whether its rows sort by value.
template <typename T>
struct ColumnTraits;

#define QUELSAR_COLUMN_TRAITS(Type, typeId, sortsByValue)                                                              \
    template <>                                                                                                        \
    struct ColumnTraits<Type>                                                                                          \
    {                                                                                                                  \
        static constexpr int id = typeId;                                                                              \
        static constexpr bool ordered = sortsByValue;                                                                  \
    };

QUELSAR_COLUMN_TRAITS(bool, BaseColumn::Boolean, false)
QUELSAR_COLUMN_TRAITS(char, BaseColumn::Int8, true)
QUELSAR_COLUMN_TRAITS(unsigned char, BaseColumn::UInt8, true)
QUELSAR_COLUMN_TRAITS(short, BaseColumn::Int16, true)
QUELSAR_COLUMN_TRAITS(unsigned short, BaseColumn::UInt16, true)
QUELSAR_COLUMN_TRAITS(int, BaseColumn::Int32, true)
QUELSAR_COLUMN_TRAITS(unsigned int, BaseColumn::UInt32, true)
QUELSAR_COLUMN_TRAITS(long long, BaseColumn::Int64, true)
QUELSAR_COLUMN_TRAITS(unsigned long long, BaseColumn::UInt64, true)
QUELSAR_COLUMN_TRAITS(float, BaseColumn::Float, true)
QUELSAR_COLUMN_TRAITS(double, BaseColumn::Double, true)
QUELSAR_COLUMN_TRAITS(std::string, BaseColumn::String, true)
QUELSAR_COLUMN_TRAITS(glm::vec2, BaseColumn::Vec2, false)
QUELSAR_COLUMN_TRAITS(glm::vec3, BaseColumn::Vec3, false)
QUELSAR_COLUMN_TRAITS(glm::vec4, BaseColumn::Vec4, false)
QUELSAR_COLUMN_TRAITS(glm::dvec2, BaseColumn::DVec2, false)
QUELSAR_COLUMN_TRAITS(glm::dvec3, BaseColumn::DVec3, false)
QUELSAR_COLUMN_TRAITS(glm::dvec4, BaseColumn::DVec4, false)
QUELSAR_COLUMN_TRAITS(glm::quat, BaseColumn::Quaternion, false)
QUELSAR_COLUMN_TRAITS(Matrix, BaseColumn::Matrix4x4, false)
QUELSAR_COLUMN_TRAITS(Color, BaseColumn::ColorARGB, false)
QUELSAR_COLUMN_TRAITS(glm::ivec2, BaseColumn::IntVec2, false)
QUELSAR_COLUMN_TRAITS(glm::ivec3, BaseColumn::IntVec3, false)
QUELSAR_COLUMN_TRAITS(glm::ivec4, BaseColumn::IntVec4, false)
QUELSAR_COLUMN_TRAITS(ut::uuid, BaseColumn::UUID, true)
QUELSAR_COLUMN_TRAITS(std::vector<unsigned char>, BaseColumn::Data, false)

#undef QUELSAR_COLUMN_TRAITS

const char* const typeNames[] = {"Boolean", "Int8",    "UInt8",   "Int16",  "UInt16",     "Int32",     "UInt32",
                                 "Int64",   "UInt64",  "Float",   "Double", "String",     "Vec2",      "Vec3",
                                 "Vec4",    "DVec2",   "DVec3",   "DVec4",  "Quaternion", "Matrix4x4", "Color",
                                 "IntVec2", "IntVec3", "IntVec4", "UUID",   "Data"};
constexpr unsigned typeCount = sizeof(typeNames) / sizeof(typeNames[0]);

// Cell texts: integers in decimal (a char as a number), everything else as
// the value's own text.
template <typename T>
std::string cellText(const T& value)
{
    return ut::toString(value);
}
std::string cellText(char value)
{
    return std::to_string(int(value));
}
std::string cellText(unsigned char value)
{
    return std::to_string(unsigned(value));
}
std::string cellText(short value)
{
    return std::to_string(int(value));
}
std::string cellText(unsigned short value)
{
    return std::to_string(unsigned(value));
}
std::string cellText(int value)
{
    return std::to_string(value);
}
std::string cellText(unsigned int value)
{
    return std::to_string(value);
}
std::string cellText(long long value)
{
    return std::to_string(value);
}
std::string cellText(unsigned long long value)
{
    return std::to_string(value);
}

// A strict weak order also for NaN cells, which go last.
template <typename T>
bool cellLess(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isnan(a))
            return false;
        if (std::isnan(b))
            return true;
    }
    return a < b;
}

[[noreturn]] void throwRowError(int row, size_t size)
{
    throw std::out_of_range("column row " + std::to_string(row) + " is not below the column size " +
                            std::to_string(size));
}

} // namespace

template <typename T>
Column<T>::~Column() = default;

template <typename T>
void Column<T>::serialize(IOutDataStream& out) const
{
    out << values;
}

template <typename T>
void Column<T>::deserialize(IInDataStream& in)
{
    in >> values;
}

template <typename T>
void Column<T>::resize(int rows)
{
    values.resize(size_t(std::max(rows, 0)));
}

template <typename T>
void Column<T>::erase(int row)
{
    if (row < 0 || size_t(row) >= values.size())
        throwRowError(row, values.size());
    values.erase(values.begin() + row);
}

template <typename T>
int Column<T>::getType() const
{
    return ColumnTraits<T>::id;
}

template <typename T>
unsigned Column<T>::getMaxStringLength() const
{
    size_t longest = 0;
    for (size_t row = 0; row < values.size(); ++row)
        longest = std::max(longest, cellText(static_cast<const T&>(values[row])).size());
    return unsigned(longest);
}

template <typename T>
std::string Column<T>::toString(int row) const
{
    if (row < 0 || size_t(row) >= values.size())
        throwRowError(row, values.size());
    return cellText(static_cast<const T&>(values[size_t(row)]));
}

template <typename T>
std::vector<unsigned> Column<T>::getSortedIndices() const
{
    std::vector<unsigned> indices(values.size());
    std::iota(indices.begin(), indices.end(), 0u);
    if constexpr (ColumnTraits<T>::ordered)
        std::sort(indices.begin(), indices.end(),
                  [this](unsigned a, unsigned b) { return cellLess<T>(values[a], values[b]); });
    return indices;
}

std::shared_ptr<BaseColumn> BaseColumn::FromType(int type)
{
    switch (unsigned(type))
    {
#define QUELSAR_MAKE_COLUMN(Type)                                                                                      \
    case unsigned(ColumnTraits<Type>::id):                                                                             \
        return std::make_shared<Column<Type>>();
        QUELSAR_COLUMN_TYPES(QUELSAR_MAKE_COLUMN)
#undef QUELSAR_MAKE_COLUMN
    default:
        throw std::runtime_error("BaseColumn::FromType: unknown data type");
    }
}

std::string BaseColumn::typeToString(const int& type)
{
    if (unsigned(type) >= typeCount)
        throw std::runtime_error("to_string BaseColum unknown type: " + std::to_string(type));
    return typeNames[type];
}

template <>
ut::uuid BaseColumn::get<ut::uuid>(int row) const
{
    if (const auto* texts = dynamic_cast<const Column<std::string>*>(this))
        return ut::uuid(texts->values.at(size_t(row)));
    if (const auto* ids = dynamic_cast<const Column<ut::uuid>*>(this))
        return ids->values.at(size_t(row));
    throw std::runtime_error("Cannot convert column type " + typeToString(getType()) + " to uuid");
}

std::string ut::toString(const std::vector<unsigned char>& bytes)
{
    std::vector<std::string> texts;
    texts.reserve(bytes.size());
    for (unsigned char byte : bytes)
    {
        char text[4];
        std::snprintf(text, sizeof(text), "%x", unsigned(byte));
        texts.emplace_back(text);
    }
    return ut::join(texts, " ");
}

#define QUELSAR_DEFINE_COLUMN(Type) template class Column<Type>;
QUELSAR_COLUMN_TYPES(QUELSAR_DEFINE_COLUMN)
#undef QUELSAR_DEFINE_COLUMN
