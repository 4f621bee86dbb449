#include "common/data/datatable.h"

#include "common/data/datastream.h"
#include "common/util/uuid.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using test::Bytes;
using test::bytesOf;
using test::streamOf;

namespace
{

std::string printed(const DataTable& table)
{
    std::ostringstream out;
    table.print(out);
    return out.str();
}

} // namespace

TEST(DataTable, KeylessRowsGetAndSetByColumnName)
{
    DataTable table(nullptr);
    DataRow first = table.newRow();
    first.set("name", "alpha");
    first.set("count", 3);
    DataRow second = table.newRow();
    second.set("weight", 2.5f);
    EXPECT_EQ(table.getNumRows(), 2u);
    EXPECT_EQ(first.getIndex(), 0);
    EXPECT_EQ(second.getIndex(), 1);

    // Columns created later are filled with defaults for earlier rows.
    EXPECT_EQ(first.get("weight", -1.0f), 0.0f);
    EXPECT_EQ(second.get("count", -1), 0);
    EXPECT_EQ(second.get<std::string>("name", "x"), "");
    EXPECT_EQ(first.get<std::string>("name", ""), "alpha");
    std::string assigned = "old";
    second.get("missing", assigned, "fallback");
    EXPECT_EQ(assigned, "fallback");
    EXPECT_EQ(table.getColumnNames(), (std::set<std::string>{"count", "name", "weight"}));

    std::vector<int> seen;
    for (DataRow row : table)
        seen.push_back(row.getIndex());
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(table.getRows().size(), 2u);
}

TEST(DataTable, SetInMissingColumnPadsEarlierRows)
{
    DataTable table(nullptr);
    table.newRow();
    table.newRow();
    table.newRow();
    table.setCurrentRow(2);
    table.set("x", 7);
    auto column = std::dynamic_pointer_cast<Column<int>>(table.getColumn("x"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->values, (std::vector<int>{0, 0, 7}));
}

TEST(DataTable, GetFailuresReturnTheDefaultWithAWarning)
{
    DataTable table(nullptr);
    table.newRow().set("ints", 4);
    test::LogCapture capture(test::LogCapture::error);

    table.setCurrentRow(0);
    EXPECT_EQ(table.get("missing", 1.5f), 1.5f);
    EXPECT_EQ(capture.text(), "");

    EXPECT_EQ(table.get("ints", 2.5f), 2.5f);
    std::string expected = std::string("Warning: Exception while reading ints from data column: ") +
                           std::bad_cast().what() + ", returning default\n";
    EXPECT_EQ(capture.text(), expected);

    // A row beyond the end names no row: default, warning naming the column.
    DataRow outside = table.getRow(1u);
    EXPECT_FALSE(outside.isValid());
    EXPECT_EQ(outside.get("ints", 9), 9);
    EXPECT_NE(capture.text().find("Warning: Exception while reading ints from data column: "),
              capture.text().rfind("Warning"));
    std::string before = capture.text();
    EXPECT_EQ(outside.get("missing", 9), 9);
    EXPECT_EQ(capture.text(), before);
}

TEST(DataTable, SetOutsideTheTableThrowsAndStoresNothing)
{
    DataTable table(nullptr);
    table.newRow().set("a", 1);
    DataRow none(&table, -1);
    EXPECT_THROW(none.set("a", 5), std::out_of_range);
    EXPECT_THROW(none.set("b", 5), std::out_of_range);
    table.setCurrentRow(1);
    EXPECT_THROW(table.set("a", 5), std::out_of_range);
    EXPECT_EQ(table.getColumn("b"), nullptr);

    table.setCurrentRow(0);
    EXPECT_THROW(table.set("a", 1.0), std::bad_cast);
    EXPECT_EQ(table.get("a", 0), 1);
}

TEST(DataTable, KeyedRowsAreUniqueAndFoundByKey)
{
    DataTable table(nullptr, BaseColumn::Int32);
    try
    {
        table.newRow();
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Table has keys. Call newRow(const T &key) instead.");
    }

    std::string reason;
    DataRow five = table.newRow(5, reason);
    ASSERT_TRUE(five.isValid());
    five.set("v", std::string("five"));
    table.newRow(9, reason).set("v", std::string("nine"));
    DataRow again = table.newRow(5, reason);
    EXPECT_FALSE(again.isValid());
    EXPECT_EQ(reason, "Key already exists");
    EXPECT_EQ(table.getNumRows(), 2u);
    EXPECT_THROW(table.newRow(5.0f, reason), std::bad_cast);
    // The unsearched form pads every column like newRow.
    DataRow seven = table.newRowWithNewKey(7);
    EXPECT_EQ(seven.getKey<int>(), 7);
    EXPECT_EQ(seven.get<std::string>("v", "?"), "");
    table.removeRow(2);
    EXPECT_THROW(table.newRowWithNewKey(5.0f), std::bad_cast);
    EXPECT_THROW(DataTable(nullptr).newRowWithNewKey(1), std::runtime_error);

    table.setCurrentRow(0);
    DataRow nine = table.getRow(9);
    ASSERT_TRUE(nine.isValid());
    EXPECT_EQ(table.getCurrentRow(), 1);
    EXPECT_EQ(nine.getKey<int>(), 9);
    EXPECT_EQ(nine.get<std::string>("v", ""), "nine");
    EXPECT_FALSE(table.getRow(4).isValid());
    EXPECT_EQ(table.getCurrentRow(), 1);
    EXPECT_THROW(table.getRow(std::string("5")), std::bad_cast);
    EXPECT_THROW(nine.getKey<unsigned>(), std::bad_cast);

    table.clear();
    EXPECT_EQ(table.getKeys(), nullptr);
    EXPECT_TRUE(table.newRow().isValid());
    try
    {
        table.getRow(0u).getKey<int>();
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "table has no keys");
    }

    DataTable keyless(nullptr);
    EXPECT_FALSE(keyless.newRow(1, reason).isValid());
    EXPECT_EQ(reason, "Table has no keys");
}

TEST(DataTable, UuidsComeFromUuidAndStringColumns)
{
    ut::uuid id = ut::uuid::random();
    ut::uuid fallback = ut::uuid::random();
    DataTable table(nullptr);
    DataRow row = table.newRow();
    row.set("id", id);
    row.set("text", id.toString());
    row.set("bad", std::string("abc"));
    row.set("float", 1.0f);

    EXPECT_EQ(row.get("id", fallback), id);
    EXPECT_EQ(row.get("text", fallback), id);
    test::LogCapture capture(test::LogCapture::error);
    EXPECT_EQ(row.get("bad", fallback), fallback);
    EXPECT_NE(capture.text().find("Warning: Exception while reading bad from data column: "), std::string::npos);
    EXPECT_EQ(row.get("float", fallback), fallback);
    EXPECT_NE(capture.text().find("reading float from data column: Cannot convert column type Float to uuid, "
                                  "returning default"),
              std::string::npos);
    EXPECT_EQ(row.get("missing", fallback), fallback);
}

TEST(DataTable, RemovingRowsMovesLaterRowsUpAndClampsTheCurrentRow)
{
    DataTable single(nullptr);
    single.newRow();
    single.setCurrentRow(0);
    single.removeRow(0);
    EXPECT_EQ(single.getNumRows(), 0u);
    EXPECT_EQ(single.getCurrentRow(), 0);
    single.removeRow(0); // nothing left: no change

    DataTable table(nullptr, BaseColumn::String);
    std::string reason;
    for (const char* key : {"a", "b", "c"})
        table.newRow(std::string(key), reason).set("n", int(key[0]));
    table.setCurrentRow(2);
    table.removeRow(0);
    EXPECT_EQ(table.getCurrentRow(), 1);
    EXPECT_EQ(table.getRow(0u).getKey<std::string>(), "b");
    EXPECT_EQ(table.getRow(0u).get("n", 0), int('b'));
    table.removeRow(7); // beyond the end: ignored
    EXPECT_EQ(table.getNumRows(), 2u);
}

TEST(DataTable, ColumnsAndKeysMustMatchTheRowCount)
{
    DataTable table(nullptr);
    table.newRow();
    auto two = std::make_shared<Column<int>>();
    two->values = {1, 2};
    try
    {
        table.setColumn("a", two);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Number of entries in column doesn't match number of rows in table!");
    }
    try
    {
        table.setKeys(two);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Number of entries in keys doesn't match number of rows in table!");
    }
    EXPECT_EQ(table.getColumn("a"), nullptr);
    EXPECT_EQ(table.getKeys(), nullptr);

    table.newRow();
    table.setColumn("a", two);
    table.setKeys(two);
    EXPECT_EQ(table.getRow(1u).getKey<int>(), 2);
    table.removeColumn("a");
    table.removeColumn("never there");
    EXPECT_TRUE(table.getColumnNames().empty());
}

TEST(DataTable, StreamFormHasFlagKeysAndNamedColumns)
{
    DataTable empty(nullptr);
    DataStream emptyStream;
    empty.serialize(emptyStream);
    EXPECT_EQ(bytesOf(emptyStream), (Bytes{0, 0, 0, 0, 0}));

    DataTable table(nullptr);
    table.newRow().set("a", 7);
    DataStream stream;
    table.serialize(stream);
    EXPECT_EQ(bytesOf(stream), (Bytes{0x00, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 5, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}));

    DataTable keyed(nullptr, BaseColumn::UInt8);
    std::string reason;
    keyed.newRow((unsigned char)3, reason).set("z", true);
    keyed.newRow((unsigned char)1, reason).set("b", 2.5);
    DataStream keyedStream;
    keyed.serialize(keyedStream);
    DataTable back(nullptr);
    back.newRow().set("old", 1);
    back.deserialize(keyedStream);
    EXPECT_EQ(back.getNumRows(), 2u);
    EXPECT_EQ(back.getCurrentRow(), 0);
    EXPECT_EQ(back.getColumnNames(), (std::set<std::string>{"b", "z"}));
    EXPECT_EQ(back.getRow((unsigned char)1).get("b", 0.0), 2.5);
    EXPECT_EQ(back.getRow((unsigned char)3).get("z", false), true);
    DataStream again;
    back.serialize(again);
    EXPECT_EQ(again, keyedStream);
}

TEST(DataTable, ReadingTakesRowsFromTheLongestColumnAndPadsShortOnes)
{
    // Column "a" holds no values, "b" three, "c" one.
    DataStream stream;
    stream << false << 3u;
    stream << std::string("a") << 5 << 0u;
    stream << std::string("b") << 5 << 3u << 1 << 2 << 3;
    stream << std::string("c") << 11 << 1u << std::string("x");
    DataTable table(nullptr);
    test::LogCapture capture(test::LogCapture::error);
    table.deserialize(stream);
    EXPECT_EQ(table.getNumRows(), 3u);
    EXPECT_NE(capture.text().find("padded with defaults: a, c"), std::string::npos) << capture.text();
    EXPECT_EQ(table.getColumn("a")->size(), 3u);
    EXPECT_EQ(table.getColumn("c")->size(), 3u);

    // Every operation stays inside the columns.
    table.setCurrentRow(2);
    table.set("c", "y");
    EXPECT_EQ(table.get<std::string>("c", ""), "y");
    table.removeRow(2);
    table.removeRow(0);
    EXPECT_EQ(table.getNumRows(), 1u);
    EXPECT_EQ(table.getRow(0u).get("b", 0), 2);
}

TEST(DataTable, RowCountDoesNotDependOnTheOrderOfColumns)
{
    // A foreign writer put a short column before a long one.
    DataStream keyless;
    keyless << false << 2u;
    keyless << std::string("b") << 5 << 3u << 1 << 2 << 3;
    keyless << std::string("a") << 5 << 10u;
    for (int i = 0; i < 10; ++i)
        keyless << i;
    // With keys, the key column gives the rows and a longer column is cut.
    DataStream keyed;
    keyed << true << 5 << 3u << 7 << 8 << 9 << 1u << std::string("a") << 5 << 10u;
    for (int i = 0; i < 10; ++i)
        keyed << i;

    struct Case { DataStream* stream; unsigned rows; const char* warning; };
    const Case cases[] = {{&keyless, 10, "padded with defaults: b"}, {&keyed, 3, "keys were cut: a"}};
    for (const auto& c : cases)
    {
        DataTable table(nullptr);
        test::LogCapture capture(test::LogCapture::error);
        table.deserialize(*c.stream);
        EXPECT_EQ(table.getNumRows(), c.rows);
        EXPECT_NE(capture.text().find(c.warning), std::string::npos) << capture.text();
        for (const auto& name : table.getColumnNames())
            EXPECT_EQ(table.getColumn(name)->size(), c.rows) << name;

        // Written back in name order, it reads with the same rows.
        DataStream written;
        table.serialize(written);
        DataTable back(nullptr);
        back.deserialize(written);
        EXPECT_EQ(back.getNumRows(), c.rows);
    }
}

TEST(DataTable, PaddingIsBoundedByTheBytesRead)
{
    // 20,000 rows of one-byte cells, then 100 empty matrix columns: padding
    // them would take 128 MB for about 21 kB read.
    DataStream stream;
    stream << false << 101u << std::string("long") << 0 << 20000u;
    for (int i = 0; i < 20000; ++i)
        stream << true;
    for (int i = 0; i < 100; ++i)
        stream << "m" + std::to_string(i) << int(BaseColumn::Matrix4x4) << 0u;
    DataTable table(nullptr);
    table.newRow().set("old", 1);
    EXPECT_THROW(table.deserialize(stream), std::runtime_error);
    EXPECT_EQ(table.getNumRows(), 0u);
    EXPECT_TRUE(table.getColumnNames().empty());

    // Cut short inside a column, the stream's own error comes out, with the
    // table just as empty.
    DataStream cut(stream);
    cut.resize(stream.size() - 1);
    EXPECT_THROW(table.deserialize(cut), std::out_of_range);
    EXPECT_EQ(table.getNumRows(), 0u);
}

TEST(DataTable, DamagedStreamsFailAndKeepWhatWasRead)
{
    DataStream unknownKeyType;
    unknownKeyType << true << 26;
    DataTable table(nullptr);
    try
    {
        table.deserialize(unknownKeyType);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "BaseColumn::FromType: unknown data type");
    }

    DataStream cut;
    cut << false << 2u << std::string("a") << 5 << 2u << 1 << 2 << std::string("b") << 5 << 2u << 1;
    EXPECT_THROW(table.deserialize(cut), std::out_of_range);
    EXPECT_EQ(table.getNumRows(), 2u);
    EXPECT_EQ(table.getRow(1u).get("a", 0), 2);
    EXPECT_EQ(table.getColumn("b"), nullptr); // the column being read is dropped
}

TEST(DataTable, PrintsAHeadingAndOneLinePerRow)
{
    DataTable empty(nullptr);
    EXPECT_EQ(printed(empty), "\n");

    DataTable keyless(nullptr);
    keyless.newRow().set("name", "ab");
    keyless.newRow().set("n", 12);
    // Widths: the longer of name and cells, plus five.
    EXPECT_EQ(printed(keyless), "n      name     \n"
                                "0      ab       \n"
                                "12              \n");

    DataTable keyed(nullptr, BaseColumn::Int32);
    std::string reason;
    keyed.newRow(10, reason).set("v", true);
    keyed.newRow(-3, reason).set("v", false);
    EXPECT_EQ(printed(keyed), "       v         \n"
                              "-3     false     \n"
                              "10     true      \n");
}

TEST(DataTable, IteratorsMoveAndCompareByIndex)
{
    DataTable table(nullptr);
    for (int i = 0; i < 4; ++i)
        table.newRow().set("i", i * 10);
    auto it = table.begin();
    it += 3;
    EXPECT_EQ((*it).get("i", -1), 30);
    --it;
    EXPECT_EQ((*it--).get("i", -1), 20);
    EXPECT_EQ((*(it + 2)).get("i", -1), 30);
    EXPECT_TRUE(it < table.end());
    EXPECT_TRUE(table.end() - 4 == table.begin());
    EXPECT_TRUE(table.begin() <= table.begin());
    EXPECT_FALSE((*table.end()).isValid());

    table.setCurrentRow(0);
    EXPECT_EQ(table.nextRow().getIndex(), 0);
    EXPECT_EQ(table.nextRow().getIndex(), 1);
    EXPECT_EQ(table.getCurrentRow(), 2);
}
