#include "common/data/column.h"

#include "common/data/datastream.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using test::Bytes;
using test::bytesOf;
using test::streamOf;

namespace
{

template <typename T>
Column<T> columnOf(std::vector<T> values)
{
    Column<T> column;
    column.values = std::move(values);
    return column;
}

template <typename T>
Bytes encodeColumn(const Column<T>& column)
{
    DataStream stream;
    column.serialize(stream);
    return bytesOf(stream);
}

template <typename Call>
std::string runtimeErrorOf(Call call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(Column, TypeIdsNameTheirValueTypes)
{
    const char* names[] = {"Boolean", "Int8",    "UInt8",   "Int16",  "UInt16",     "Int32",     "UInt32",
                           "Int64",   "UInt64",  "Float",   "Double", "String",     "Vec2",      "Vec3",
                           "Vec4",    "DVec2",   "DVec3",   "DVec4",  "Quaternion", "Matrix4x4", "Color",
                           "IntVec2", "IntVec3", "IntVec4", "UUID",   "Data"};
    for (int id = 0; id < 26; ++id)
    {
        auto column = BaseColumn::FromType(id);
        ASSERT_NE(column, nullptr) << id;
        EXPECT_EQ(column->getType(), id);
        EXPECT_EQ(column->size(), 0u);
        EXPECT_EQ(BaseColumn::typeToString(id), names[id]);
    }
    EXPECT_EQ(BaseColumn::FromType(5)->getType(), Column<int>().getType());
    EXPECT_EQ(Column<ut::uuid>().getType(), BaseColumn::UUID);
    EXPECT_EQ(Column<std::vector<unsigned char>>().getType(), BaseColumn::Data);
}

TEST(Column, UnknownTypeIdsThrow)
{
    for (int id : {26, -1, 1000})
        EXPECT_EQ(runtimeErrorOf([&] { BaseColumn::FromType(id); }), "BaseColumn::FromType: unknown data type") << id;
    EXPECT_EQ(runtimeErrorOf([] { BaseColumn::typeToString(-1); }), "to_string BaseColum unknown type: -1");
    EXPECT_EQ(runtimeErrorOf([] { BaseColumn::typeToString(26); }), "to_string BaseColum unknown type: 26");
}

TEST(Column, EmptyColumnOfEveryTypeIsAZeroCount)
{
    for (int id = 0; id < 26; ++id)
    {
        auto column = BaseColumn::FromType(id);
        DataStream stream;
        column->serialize(stream);
        EXPECT_EQ(bytesOf(stream), (Bytes{0, 0, 0, 0})) << id;
        column->resize(2);
        column->deserialize(stream);
        EXPECT_EQ(column->size(), 0u) << id;
        EXPECT_EQ(column->getMaxStringLength(), 0u) << id;
        EXPECT_TRUE(column->getSortedIndices().empty()) << id;
    }
}

TEST(Column, StreamFormIsCountThenCells)
{
    EXPECT_EQ(encodeColumn(columnOf<bool>({true, false, true})), (Bytes{3, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(encodeColumn(columnOf<std::string>({"ab", ""})), (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}));
    EXPECT_EQ(encodeColumn(columnOf<short>({-2})), (Bytes{1, 0, 0, 0, 0xFE, 0xFF}));

    Column<bool> flags;
    flags.values = {false, false, false, false};
    DataStream stream = streamOf({2, 0, 0, 0, 7, 0});
    flags.deserialize(stream);
    EXPECT_EQ(flags.values, (std::vector<bool>{true, false}));

    // Reading replaces the cells instead of appending.
    Column<int> ints = columnOf<int>({9, 9, 9});
    DataStream one = streamOf({1, 0, 0, 0, 4, 0, 0, 0});
    ints.deserialize(one);
    EXPECT_EQ(ints.values, (std::vector<int>{4}));

    // A cut stream keeps the cells read before the end.
    DataStream cut = streamOf({3, 0, 0, 0, 1, 0, 0, 0, 2, 0});
    EXPECT_THROW(ints.deserialize(cut), std::out_of_range);
    EXPECT_EQ(ints.values, (std::vector<int>{1}));
}

TEST(Column, EveryTypeRoundTripsThroughItsStreamForm)
{
    auto roundTrip = [](const BaseColumn& column, BaseColumn& target)
    {
        DataStream stream;
        column.serialize(stream);
        target.deserialize(stream);
        EXPECT_EQ(stream.remaining(), 0u) << column.getType();
        ASSERT_EQ(target.size(), column.size());
        for (unsigned row = 0; row < column.size(); ++row)
            EXPECT_EQ(target.toString(int(row)), column.toString(int(row))) << column.getType();
    };
    for (int id = 0; id < 26; ++id)
    {
        auto column = BaseColumn::FromType(id);
        column->resize(3);
        auto target = BaseColumn::FromType(id);
        roundTrip(*column, *target);
    }
    Column<Color> colors = columnOf<Color>({Color(), Color(0.5f, 0.25f, 1.0f)});
    Column<Color> colorsBack;
    roundTrip(colors, colorsBack);
    Column<ut::uuid> ids = columnOf<ut::uuid>({ut::uuid::random(), ut::uuid()});
    Column<ut::uuid> idsBack;
    roundTrip(ids, idsBack);
    EXPECT_EQ(idsBack.values, ids.values);
    Column<std::vector<unsigned char>> blobs = columnOf<std::vector<unsigned char>>({{1, 2, 250}, {}});
    Column<std::vector<unsigned char>> blobsBack;
    roundTrip(blobs, blobsBack);
    EXPECT_EQ(blobsBack.values, blobs.values);
}

TEST(Column, MatrixCellKeepsRotationAndTranslationButNotScale)
{
    Matrix rigid = rotate(translate(glm::vec3(1, -2, 3)), 0.5f, glm::vec3(0, 1, 0));
    Matrix scaled = scale(rigid, glm::vec3(3));
    scaled.setPosition(rigid.getPosition());
    Column<Matrix> column = columnOf<Matrix>({scaled});
    DataStream stream;
    column.serialize(stream);
    Column<Matrix> back;
    back.deserialize(stream);
    ASSERT_EQ(back.size(), 1u);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(back.values[0][c][r], rigid[c][r], 1e-5f);
}

TEST(Column, ResizeAppendsDefaultsAndCutsFromTheEnd)
{
    Column<Color> colors;
    colors.resize(5);
    ASSERT_EQ(colors.size(), 5u);
    for (const Color& c : colors.values)
        EXPECT_EQ(c, Color());
    EXPECT_EQ(colors.toString(4), "(a: 255 r: 0 g: 0 b: 0)");

    Column<int> ints = columnOf<int>({1, 2, 3, 4, 5});
    ints.resize(2);
    EXPECT_EQ(ints.values, (std::vector<int>{1, 2}));
    ints.resize(4);
    EXPECT_EQ(ints.values, (std::vector<int>{1, 2, 0, 0}));

    Column<glm::quat> rotations;
    rotations.resize(1);
    EXPECT_EQ(rotations.toString(0), "(0, 0, 0, 1)");
    Column<Matrix> matrices;
    matrices.resize(1);
    EXPECT_EQ(matrices.values[0], Matrix());
    Column<ut::uuid> ids;
    ids.resize(1);
    EXPECT_TRUE(ids.values[0].isNil());
}

TEST(Column, EraseMovesLaterCellsUp)
{
    Column<std::string> texts = columnOf<std::string>({"a", "b", "c"});
    texts.erase(1);
    EXPECT_EQ(texts.values, (std::vector<std::string>{"a", "c"}));
    EXPECT_THROW(texts.erase(2), std::out_of_range);
    EXPECT_THROW(texts.erase(-1), std::out_of_range);
    EXPECT_THROW(texts.toString(2), std::out_of_range);
    Column<bool> flags = columnOf<bool>({true, false});
    flags.erase(0);
    EXPECT_EQ(flags.values, (std::vector<bool>{false}));
}

TEST(Column, CellTexts)
{
    struct Case
    {
        std::string actual;
        std::string expected;
    };
    const Case cases[] = {
        {columnOf<bool>({false}).toString(0), "false"},
        {columnOf<char>({char(-1)}).toString(0), "-1"},
        {columnOf<unsigned char>({255}).toString(0), "255"},
        {columnOf<short>({-300}).toString(0), "-300"},
        {columnOf<unsigned>({4000000000u}).toString(0), "4000000000"},
        {columnOf<long long>({std::numeric_limits<long long>::min()}).toString(0), "-9223372036854775808"},
        {columnOf<unsigned long long>({18446744073709551615ull}).toString(0), "18446744073709551615"},
        {columnOf<float>({0.1f}).toString(0), "0.1"},
        {columnOf<double>({1234567}).toString(0), "1.23457e+06"},
        {columnOf<std::string>({"text"}).toString(0), "text"},
        {columnOf<glm::vec3>({{0.1f, 0, 1e7f}}).toString(0), "(0.1, 0, 1e+07)"},
        {columnOf<glm::dvec2>({{0.1, 2}}).toString(0), "(0.1, 2)"},
        {columnOf<glm::ivec4>({{1, -2, 3, 4}}).toString(0), "(1, -2, 3, 4)"},
        {columnOf<ut::uuid>({ut::uuid()}).toString(0), "00000000-0000-0000-0000-000000000000"},
        {columnOf<std::vector<unsigned char>>({{0x0A, 0xFF, 0x00}}).toString(0), "a ff 0"},
        {columnOf<std::vector<unsigned char>>({{}}).toString(0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    std::string matrix = columnOf<Matrix>({Matrix()}).toString(0);
    EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 4);
    EXPECT_EQ(matrix.substr(0, matrix.find('\n')), "1 0 0 0 ");
}

TEST(Column, MaxStringLengthIsTheLongestCellText)
{
    EXPECT_EQ(columnOf<bool>({false}).getMaxStringLength(), 5u);
    EXPECT_EQ(columnOf<bool>({true, false, true}).getMaxStringLength(), 5u);
    EXPECT_EQ(columnOf<ut::uuid>({ut::uuid()}).getMaxStringLength(), 36u);
    EXPECT_EQ(columnOf<std::string>({"ab", "", "abcd"}).getMaxStringLength(), 4u);
    EXPECT_EQ(Column<int>().getMaxStringLength(), 0u);
}

TEST(Column, SortedIndicesFollowValuesOfOrderedTypes)
{
    using Indices = std::vector<unsigned>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ut::uuid low("00000000-0000-0000-0000-0000000000ff");
    ut::uuid high("80000000-0000-0000-0000-000000000000");
    EXPECT_EQ(columnOf<int>({5, -2, 7, 0}).getSortedIndices(), (Indices{1, 3, 0, 2}));
    EXPECT_EQ(columnOf<unsigned char>({200, 3}).getSortedIndices(), (Indices{1, 0}));
    EXPECT_EQ(columnOf<char>({char(-1), char(1)}).getSortedIndices(), (Indices{0, 1}));
    EXPECT_EQ(columnOf<unsigned>({4000000000u, 1}).getSortedIndices(), (Indices{1, 0}));
    EXPECT_EQ(columnOf<std::string>({"b", "\xC3", "ab", "a"}).getSortedIndices(), (Indices{3, 2, 0, 1}));
    Indices withNan = columnOf<float>({nan, 2, nan, -1, 0}).getSortedIndices();
    ASSERT_EQ(withNan.size(), 5u);
    EXPECT_EQ(Indices(withNan.begin(), withNan.begin() + 3), (Indices{3, 4, 1}));
    EXPECT_EQ(std::set<unsigned>(withNan.begin() + 3, withNan.end()), (std::set<unsigned>{0, 2}));
    EXPECT_EQ(columnOf<ut::uuid>({high, low}).getSortedIndices(), (Indices{1, 0}));
    EXPECT_EQ(columnOf<glm::vec3>({{3, 0, 0}, {1, 0, 0}, {2, 0, 0}}).getSortedIndices(), (Indices{0, 1, 2}));
    EXPECT_EQ(columnOf<bool>({true, false}).getSortedIndices(), (Indices{0, 1}));
}
