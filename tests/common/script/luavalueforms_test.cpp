#include "common/data/containerencoding.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/script/luavalue.h"
#include "common/util/json.h"
#include "tests/common/script/testobjects.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{

using Table = LuaValueEx::Table;
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const DataStream& stream)
{
    auto begin = static_cast<const unsigned char*>(stream.data());
    return Bytes(begin, begin + stream.size());
}

DataStream streamOf(const Bytes& bytes)
{
    DataStream stream;
    stream.write(bytes.data(), unsigned(bytes.size()));
    return stream;
}

template <class T>
Bytes written(const T& value)
{
    DataStream stream;
    stream << value;
    return bytesOf(stream);
}

TEST(LuaValueStream, WritesTaggedBytes)
{
    struct Case
    {
        LuaValueEx value;
        Bytes bytes;
    };
    const Case cases[] = {
        {7, {0x00, 0x07, 0x00, 0x00, 0x00}},
        {7u, {0x01, 0x07, 0x00, 0x00, 0x00}},
        {1.0, {0x02, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
        {"ab", {0x03, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
        {LuaValue(), {0x04}},
        {true, {0x07, 0x01}},
        {false, {0x07, 0x00}},
        {Table(), {0x05, 0x00, 0x00, 0x00, 0x00}},
        {Table{{1, "a"}}, {0x05, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x03, 0x01, 0, 0, 0, 'a'}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(written(c.value), c.bytes) << c.value;
        if (c.value.which() == 0)
        {
            EXPECT_EQ(written(c.value.getValue()), c.bytes) << c.value;
        }
    }
}

TEST(LuaValueStream, RoundTripsNestedTablesWithObjects)
{
    const int before = test::LiveCount::live;
    test::CounterObject counter(-12);
    const LuaValueEx original{Table{
        {1, "one"},
        {2.5, Table{{"deep", Table{{true, 4000000000u}}}}},
        {"counter", &counter},
        {Table{{1, 2}}, false},
    }};
    DataStream stream;
    stream << original << LuaValueEx(9);
    LuaValueEx copy;
    LuaValueEx next;
    stream >> copy >> next;
    EXPECT_EQ(copy.toPrintString(), original.toPrintString());
    EXPECT_EQ(next.toInt(), 9);
    auto read = copy.getTable().at("counter").getUserObject<test::CounterObject>();
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, &counter);
    EXPECT_EQ(read->number, -12);
    copy.deleteUserObjects();
    EXPECT_EQ(test::LiveCount::live, before + 1);

    // Plain values round-trip through a LuaValue too, and as a container.
    std::vector<LuaValueEx> list{LuaValueEx(-1), LuaValueEx("x"), LuaValueEx(std::nan(""))};
    DataStream listStream;
    listStream << list;
    std::vector<LuaValueEx> listCopy;
    listStream >> listCopy;
    ASSERT_EQ(listCopy.size(), 3u);
    EXPECT_TRUE(listCopy[0].getValue() == -1);
    EXPECT_EQ(listCopy[1].toString(), "x");
    EXPECT_TRUE(std::isnan(listCopy[2].toDouble()));
    std::map<LuaValueEx, LuaValueEx> map{{LuaValueEx(2), LuaValueEx(Table{{"k", true}})}, {LuaValueEx("s"), LuaValueEx()}};
    DataStream mapStream;
    mapStream << map;
    std::map<LuaValueEx, LuaValueEx> mapCopy;
    mapStream >> mapCopy;
    EXPECT_EQ(LuaValueEx(mapCopy).toPrintString(), LuaValueEx(map).toPrintString());

    DataStream single;
    single << LuaValue(4294967295u);
    LuaValue plain;
    single >> plain;
    EXPECT_EQ(plain.which(), LuaValue::Uint);
}

TEST(LuaValueStream, RepeatedKeysKeepTheirFirstValueAndFreeTheRest)
{
    const int before = test::LiveCount::live;
    DataStream stream;
    test::CounterObject counter(3);
    stream << uint8_t(5) << uint32_t(2) << LuaValue(1) << LuaValue("first") << LuaValue(1) << LuaValue(&counter);
    LuaValueEx value;
    stream >> value;
    EXPECT_EQ(value.toPrintString(), "{[1, \"first\"]}");
    EXPECT_EQ(test::LiveCount::live, before + 1);
}

// Keys of every alternative, drawn from small pools so that equal values of
// different alternatives, NaN, numeric texts, nil and objects meet often.
class MixedKeys
{
public:
    explicit MixedKeys(unsigned seed) : random(seed) {}

    // One object key at most when onlyFirstObject is set.
    LuaValue next(bool onlyFirstObject)
    {
        static const double doubles[] = {-1.5, -0.0, 0.0, 1.0, 2.0, 2.5, 4294967295.0, 1e300,
                                         -std::numeric_limits<double>::infinity(), std::nan("")};
        static const char* const texts[] = {"", "1", "10", "2", "a", "nil", "true"};
        switch (pick(7))
        {
        case 0: return LuaValue(int(pick(7)) - 3);
        case 1: return pick(5) == 0 ? LuaValue(4294967295u) : LuaValue(unsigned(pick(4)));
        case 2: return LuaValue(doubles[pick(std::size(doubles))]);
        case 3: return LuaValue(pick(2) == 0);
        case 4: return LuaValue(texts[pick(std::size(texts))]);
        case 5: return LuaValue();
        default: return LuaValue(&objects[onlyFirstObject ? 0 : pick(std::size(objects))]);
        }
    }

    // Who a key is: alternative and value, all NaNs one key, -0.0 the same as 0.0.
    static std::string identity(const LuaValue& key)
    {
        std::ostringstream text;
        text << key.which() << ':';
        if (key.which() == LuaValue::Double)
        {
            const double number = key.get<double>();
            if (std::isnan(number))
                text << "nan";
            else
                text << std::hexfloat << (number == 0.0 ? 0.0 : number);
        }
        else if (key.which() == LuaValue::Object)
            text << static_cast<const void*>(key.get<UserObject*>());
        else
            text << key;
        return text.str();
    }

private:
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }

    std::mt19937 random;
    test::CounterObject objects[3] = {test::CounterObject(1), test::CounterObject(2), test::CounterObject(3)};
};

TEST(LuaValueStream, MixedKeysFormOneTotalOrder)
{
    const int before = test::LiveCount::live;
    for (unsigned trial = 0; trial < 200; ++trial)
    {
        MixedKeys keys(trial);
        Table table;
        Table oneObject;
        std::set<std::string> distinct;
        std::set<std::string> distinctOneObject;
        for (int i = 0; i < 40; ++i)
        {
            LuaValue key = keys.next(false);
            distinct.insert(MixedKeys::identity(key));
            table.emplace(key, i);
            key = keys.next(true);
            distinctOneObject.insert(MixedKeys::identity(key));
            oneObject.emplace(key, i);
        }
        ASSERT_EQ(table.size(), distinct.size()) << LuaValueEx(table);
        ASSERT_EQ(oneObject.size(), distinctOneObject.size()) << LuaValueEx(oneObject);
        // Every two keys of the map compare one way only.
        for (auto left = table.begin(); left != table.end(); ++left)
            for (auto right = std::next(left); right != table.end(); ++right)
                ASSERT_TRUE(left->first < right->first && !(right->first < left->first))
                    << left->first << " " << right->first;

        // Copies and the byte form keep every key; the copies' objects are freed.
        LuaValueEx copy = LuaValueEx(table).clone();
        EXPECT_EQ(copy.getTable().size(), table.size());
        copy.deleteUserObjects();
        const Bytes bytes = written(LuaValueEx(oneObject));
        DataStream stream = streamOf(bytes);
        LuaValueEx back;
        stream >> back;
        EXPECT_EQ(written(back), bytes) << LuaValueEx(oneObject);
        back.deleteUserObjects();
        ASSERT_EQ(test::LiveCount::live, before + 3);
    }
}

TEST(LuaValueStream, UnknownTagsConsumeOneByteAndKeepTheTarget)
{
    DataStream stream = streamOf({0x09, 0x00, 0x05, 0x00, 0x00, 0x00});
    LuaValue value(3);
    stream >> value;
    EXPECT_TRUE(value == 3);
    EXPECT_EQ(stream.getReadPosition(), 1);
    LuaValueEx valueEx("kept");
    stream.setReadPosition(0);
    stream >> valueEx;
    EXPECT_EQ(valueEx.toString(), "kept");
    EXPECT_EQ(stream.getReadPosition(), 1);
    LuaValue next;
    stream >> next;
    EXPECT_TRUE(next == 5);
}

TEST(LuaValueStream, RefusesWhatItCannotWriteOrReadAndLeavesTargetsUnchanged)
{
    const int before = test::LiveCount::live;
    test::PlainObject plain;
    test::CounterObject counter(1);
    {
        DataStream out;
        out << LuaValue(1);
        EXPECT_THROW(
            {
                try
                {
                    out << LuaValue(&plain);
                }
                catch (const std::runtime_error& e)
                {
                    EXPECT_STREQ(e.what(), "type TestPlain is not serializable");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_THROW(out << LuaValueEx(Table{{1, &counter}, {2, Table{{1, &plain}}}}), std::runtime_error);
        EXPECT_EQ(out.size(), 5u) << "nothing of a failed value is written";
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> truncated = {
        {"int cut short", {0x00, 0x01, 0x02}},
        {"string longer than the data", {0x03, 0xff, 0xff, 0xff, 0x7f, 'a'}},
        {"table cut short after an object", {0x05, 0x02, 0, 0, 0, 0x00, 1, 0, 0, 0, 0x06}},
        {"count beyond the data", {0x05, 0xff, 0xff, 0xff, 0xff, 0x04, 0x04}},
        {"object of an unknown type", {0x06, 0x01, 0x02, 0x03, 0x04}},
    };
    // An object read whole, then the stream ends inside the table.
    {
        DataStream objectThenEnd;
        objectThenEnd << uint8_t(5) << uint32_t(2) << LuaValue(1) << LuaValue(&counter) << uint8_t(0);
        truncated.push_back({"object read, then the data ends", bytesOf(objectThenEnd)});
    }
    for (const auto& c : truncated)
    {
        DataStream in = streamOf(c.bytes);
        LuaValueEx value("before");
        EXPECT_THROW(in >> value, std::out_of_range) << c.what;
        EXPECT_EQ(value.toString(), "before") << c.what;
    }
    EXPECT_EQ(test::LiveCount::live, before + 1) << "objects of a failed read are freed";

    for (const Bytes& bytes : {Bytes{0x05, 0, 0, 0, 0}, written(LuaValue(&counter))})
    {
        DataStream in = streamOf(bytes);
        LuaValue value(1);
        EXPECT_THROW(in >> value, std::runtime_error);
        EXPECT_TRUE(value == 1);
    }
    {
        DataStream in;
        in << uint8_t(6) << lua::nameHash("TestPlain");
        LuaValueEx value;
        EXPECT_THROW(
            {
                try
                {
                    in >> value;
                }
                catch (const std::runtime_error& e)
                {
                    EXPECT_STREQ(e.what(), "type TestPlain is not (de)serializable");
                    throw;
                }
            },
            std::runtime_error);
    }
}

TEST(LuaValueStream, RefusesTablesNestedDeeperThanSixtyFourLevels)
{
    auto nested = [](int depth) {
        DataStream stream;
        for (int i = 0; i < depth; ++i)
            stream << uint8_t(5) << uint32_t(i + 1 < depth ? 1 : 0) << LuaValue(1);
        return stream;
    };
    DataStream deepest = nested(64);
    LuaValueEx value;
    EXPECT_NO_THROW(deepest >> value);
    EXPECT_EQ(value.which(), 1);
    DataStream tooDeep = nested(65);
    LuaValueEx refused(2);
    EXPECT_THROW(tooDeep >> refused, std::out_of_range);
    EXPECT_TRUE(refused.getValue() == 2);
}

TEST(LuaValueColumns, WriteTheTagAndOneValueColumn)
{
    DataTable table(nullptr);
    DataRow first = table.newRow();
    DataRow second = table.newRow();
    second.set<int>("typei", 77);
    LuaValue("text").writeColumns(second, "");
    EXPECT_EQ(table.getColumnNames(), (std::set<std::string>{"type", "typei", "types"}));
    EXPECT_EQ(second.get<int>("typei", 0), 77);
    EXPECT_EQ(first.get<std::string>("types", "x"), "");

    struct Case
    {
        LuaValue value;
        const char* column;
    };
    test::PlainObject plain;
    const Case cases[] = {
        {-5, "p.typei"},         {4000000000u, "p.typeui"}, {0.25, "p.typed"}, {"word", "p.types"},
        {true, "p.typeb"},       {LuaValue(), nullptr},
    };
    for (const auto& c : cases)
    {
        DataTable values(nullptr);
        DataRow row = values.newRow();
        c.value.writeColumns(row, "p.");
        std::set<std::string> expected{"p.type"};
        if (c.column)
            expected.insert(c.column);
        EXPECT_EQ(values.getColumnNames(), expected) << c.value;
        LuaValue back(123);
        back.readColumns(row, "p.");
        EXPECT_TRUE(back == c.value) << c.value;
        EXPECT_EQ(back.which(), c.value.which()) << c.value;
    }
    // An object keeps only its tag and reads back as nil.
    DataTable objects(nullptr);
    DataRow row = objects.newRow();
    LuaValue(&plain).writeColumns(row, "");
    LuaValue back(1);
    back.readColumns(row, "");
    EXPECT_TRUE(back == LuaValue());
}

TEST(LuaValueColumns, ReadDefaultsForMissingOrMistypedColumns)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    struct Case
    {
        char tag;
        LuaValue expected;
    };
    const Case cases[] = {{0, 0}, {1, 0u}, {2, 0.0}, {3, ""}, {4, LuaValue()}, {5, false}};
    for (const auto& c : cases)
    {
        row.set<char>("type", c.tag);
        LuaValue value(7);
        value.readColumns(row, "");
        EXPECT_TRUE(value == c.expected) << int(c.tag);
        EXPECT_EQ(value.which(), c.expected.which()) << int(c.tag);
    }
    // No tag column at all reads the int column.
    DataTable untagged(nullptr);
    DataRow plain = untagged.newRow();
    plain.set<int>("typei", 9);
    LuaValue value;
    value.readColumns(plain, "");
    EXPECT_TRUE(value == 9);

    // An unknown tag leaves the value alone.
    row.set<char>("type", 9);
    LuaValue kept("kept");
    kept.readColumns(row, "");
    EXPECT_TRUE(kept == "kept");

    // A value column of another type is logged and gives the default.
    DataTable mistyped(nullptr);
    DataRow bad = mistyped.newRow();
    bad.set<char>("type", 0);
    bad.set<std::string>("typei", "12");
    test::LogCapture errors(test::LogCapture::error);
    LuaValue fallback(5);
    fallback.readColumns(bad, "");
    EXPECT_TRUE(fallback == 0);
    EXPECT_NE(errors.text().find("Warning: Exception while reading typei from data column: "), std::string::npos);
}

TEST(LuaValueJson, TablesBecomeArraysOrObjects)
{
    struct Case
    {
        LuaValueEx value;
        const char* json;
    };
    const Case cases[] = {
        {Table{{2, "b"}, {1, "a"}}, R"(["a","b"])"},
        {Table{{"2", "b"}, {"1", "a"}}, R"(["a","b"])"},
        {Table{{1, 10}, {3, 30}}, "[10,30]"},
        {Table{{1.5, true}}, "[true]"},
        {Table{{"word", 1}}, R"({"word":1})"},
        {Table{{"1", 1}, {"x1", 2}}, R"({"1":1,"x1":2})"},
        {Table(), "{}"},
        {Table{{true, 1}}, R"({"true":1})"},
        {Table{{"nested", Table{{1, 4000000000u}}}, {"f", 0.5}}, R"({"f":0.5,"nested":[4000000000]})"},
        {LuaValue(), "null"},
        {-3, "-3"},
        {"s", R"("s")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toJson(c.value).toString(), c.json) << c.value;

    test::PlainObject plain;
    EXPECT_EQ(toJson(LuaValueEx(&plain)).toString(), "null");
    EXPECT_THROW(toJson(LuaValueEx(Table{{Table(), 1}})), std::runtime_error);
    EXPECT_THROW(toJson(LuaValueEx(Table{{&plain, 1}})), std::runtime_error);
}

TEST(LuaValueJson, JsonBecomesScriptValues)
{
    struct Case
    {
        const char* json;
        const char* printed;
        int which;
    };
    const Case cases[] = {
        {"[10, 20]", "{[1, 10] [2, 20]}", 1},
        {R"({"b": "x", "a": [true]})", "{[\"a\", {[1, 1]}] [\"b\", \"x\"]}", 1},
        {"-7", "-7", LuaValue::Int},
        {"3000000000", "3000000000", LuaValue::Uint},
        {"5000000000", "nil", LuaValue::Object},
        {"1e300", "1e+300", LuaValue::Double},
        {"\"t\"", "\"t\"", LuaValue::String},
        {"false", "0", LuaValue::Bool},
        {"null", "nil", LuaValue::Object},
    };
    for (const auto& c : cases)
    {
        LuaValueEx value = fromJson(ut::Json::parse(c.json));
        EXPECT_EQ(value.toPrintString(), c.printed) << c.json;
        EXPECT_EQ(value.which() == 1 ? 1 : value.getValue().which(), c.which) << c.json;
    }
    EXPECT_EQ(fromJson(ut::Json::parse("0.1")).toDouble(), double(0.1f));
    EXPECT_TRUE(fromJson(ut::Json()).getValue() == LuaValue());
}

} // namespace
