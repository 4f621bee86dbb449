#pragma once

#include "common/data/serializable.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Matrix;
class Color;
namespace ut
{
class uuid;
}

// One typed column of a data table, one cell per table row, held through
// this base by the table. The type id goes into every stored table in front
// of the column, so the numbers are fixed. No lock: one user at a time.
class BaseColumn : public Serializable
{
public:
    // Column type ids; the numbers are part of the file format.
    enum DataType
    {
        Boolean = 0,
        Int8 = 1,
        UInt8 = 2,
        Int16 = 3,
        UInt16 = 4,
        Int32 = 5,
        UInt32 = 6,
        Int64 = 7,
        UInt64 = 8,
        Float = 9,
        Double = 10,
        String = 11,
        Vec2 = 12,
        Vec3 = 13,
        Vec4 = 14,
        DVec2 = 15,
        DVec3 = 16,
        DVec4 = 17,
        Quaternion = 18,
        Matrix4x4 = 19,
        ColorARGB = 20,
        IntVec2 = 21,
        IntVec3 = 22,
        IntVec4 = 23,
        UUID = 24,
        Data = 25,
    };

    ~BaseColumn() override = default;

    // Afterwards exactly rows cells: surplus ones removed from the end,
    // missing ones appended with the value type's default.
    virtual void resize(int rows) = 0;
    virtual unsigned size() const = 0;
    // Removes the cell of row; later cells move up. Throws std::out_of_range
    // for a row that is not in the column.
    virtual void erase(int row) = 0;
    // The column type id.
    virtual int getType() const = 0;
    // Largest length of toString over all cells; 0 for an empty column.
    virtual unsigned getMaxStringLength() const = 0;
    // Bytes one more default cell takes in memory.
    virtual size_t getCellBytes() const = 0;
    // Text of one cell; throws std::out_of_range for a row not in the column.
    virtual std::string toString(int row) const = 0;
    // Every row index once: ascending by value for the ordered types (ids 1
    // to 11 and 24, NaN last), in row order for the others.
    virtual std::vector<unsigned> getSortedIndices() const = 0;

    // A new, empty column of that type id; std::runtime_error for an unknown id.
    static std::shared_ptr<BaseColumn> FromType(int type);
    // The name of a type id ("Int32", "UUID", ...); std::runtime_error for an unknown id.
    static std::string typeToString(const int& type);

    // The cell of row as a T. Defined for ut::uuid: a String column parses the
    // text (the parser's error for a malformed one), a UUID column gives the
    // value, any other type throws std::runtime_error; a row not in the
    // column throws std::out_of_range.
    template <typename T>
    T get(int row) const;
};

template <>
ut::uuid BaseColumn::get<ut::uuid>(int row) const;

// The column of one value type: values[r] is the cell of row r. Instantiated
// for the 26 value types of the type ids only.
template <typename T>
class Column : public BaseColumn
{
public:
    std::vector<T> values;

    // The destructor is defined beside the instantiations, so that this header
    // can name columns of types it only declares; copies and moves stay plain.
    Column() = default;
    Column(const Column&) = default;
    Column(Column&&) noexcept = default;
    Column& operator=(const Column&) = default;
    Column& operator=(Column&&) noexcept = default;
    ~Column() override;

    void serialize(IOutDataStream& out) const override;
    // Replaces all cells by those read; a stream that ends early throws
    // std::out_of_range with the cells read so far kept.
    void deserialize(IInDataStream& in) override;
    void resize(int rows) override;
    unsigned size() const override { return unsigned(values.size()); }
    void erase(int row) override;
    int getType() const override;
    unsigned getMaxStringLength() const override;
    size_t getCellBytes() const override { return sizeof(T); }
    std::string toString(int row) const override;
    std::vector<unsigned> getSortedIndices() const override;
};

#define QUELSAR_COLUMN_TYPES(X)                                                                                        \
    X(bool)                                                                                                            \
    X(char)                                                                                                            \
    X(unsigned char)                                                                                                   \
    X(short)                                                                                                           \
    X(unsigned short)                                                                                                  \
    X(int)                                                                                                             \
    X(unsigned int)                                                                                                    \
    X(long long)                                                                                                       \
    X(unsigned long long)                                                                                              \
    X(float)                                                                                                           \
    X(double)                                                                                                          \
    X(std::string)                                                                                                     \
    X(glm::vec2)                                                                                                       \
    X(glm::vec3)                                                                                                       \
    X(glm::vec4)                                                                                                       \
    X(glm::dvec2)                                                                                                      \
    X(glm::dvec3)                                                                                                      \
    X(glm::dvec4)                                                                                                      \
    X(glm::quat)                                                                                                       \
    X(Matrix)                                                                                                          \
    X(Color)                                                                                                           \
    X(glm::ivec2)                                                                                                      \
    X(glm::ivec3)                                                                                                      \
    X(glm::ivec4)                                                                                                      \
    X(ut::uuid)                                                                                                        \
    X(std::vector<unsigned char>)

#define QUELSAR_DECLARE_COLUMN(Type) extern template class Column<Type>;
QUELSAR_COLUMN_TYPES(QUELSAR_DECLARE_COLUMN)
#undef QUELSAR_DECLARE_COLUMN

// True for the value types that have a column type.
template <typename T>
inline constexpr bool isColumnType = false;
#define QUELSAR_COLUMN_TYPE_FLAG(Type)                                                                                 \
    template <>                                                                                                        \
    inline constexpr bool isColumnType<Type> = true;
QUELSAR_COLUMN_TYPES(QUELSAR_COLUMN_TYPE_FLAG)
#undef QUELSAR_COLUMN_TYPE_FLAG

namespace ut
{

// The bytes in lower-case hexadecimal without leading zeros, separated by
// single blanks: "a ff 0".
std::string toString(const std::vector<unsigned char>& bytes);

} // namespace ut
