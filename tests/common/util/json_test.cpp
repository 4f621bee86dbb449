#include "common/util/json.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using ut::Json;
using ut::JsonException;

namespace
{

struct Kinds
{
    bool isInt, isUint, isInt64, isUint64;
};

Kinds kindsOf(const Json& json)
{
    return {json.isInt(), json.isUint(), json.isInt64(), json.isUint64()};
}

void expectKinds(const Json& json, Kinds expected, const std::string& what)
{
    Kinds actual = kindsOf(json);
    EXPECT_EQ(actual.isInt, expected.isInt) << what;
    EXPECT_EQ(actual.isUint, expected.isUint) << what;
    EXPECT_EQ(actual.isInt64, expected.isInt64) << what;
    EXPECT_EQ(actual.isUint64, expected.isUint64) << what;
    EXPECT_FALSE(json.isDouble()) << what;
}

std::string throwText(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const JsonException& e)
    {
        return e.what();
    }
    return "(nothing thrown)";
}

std::string nested(int levels, const std::string& inner = "")
{
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

} // namespace

TEST(JsonValue, IntegersCarryEveryKindTheirValueFits)
{
    expectKinds(Json(-1), {true, false, true, false}, "-1");
    expectKinds(Json(0), {true, true, true, true}, "0");
    expectKinds(Json(3000000000u), {false, true, true, true}, "3000000000u");
    expectKinds(Json(int64_t(INT_MIN) - 1), {false, false, true, false}, "below INT_MIN");
    expectKinds(Json(int64_t(4294967296)), {false, false, true, true}, "2^32");
    expectKinds(Json(uint64_t(9223372036854775808u)), {false, false, false, true}, "2^63");

    EXPECT_EQ(Json(5u).getInt(), 5);
    EXPECT_EQ(Json(3000000000u).getUint(), 3000000000u);
    EXPECT_EQ(Json(3000000000u).getInt64(), 3000000000);
    EXPECT_EQ(Json(int64_t(-5000000000)).getInt64(), -5000000000);
    EXPECT_EQ(Json(uint64_t(18446744073709551615u)).getUint64(), 18446744073709551615u);
}

TEST(JsonValue, GettersNeverConvertBetweenKinds)
{
    const std::string mismatch = "Queried type does not match!";
    EXPECT_EQ(throwText([] { Json(-1).getUint(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(3000000000u).getInt(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(2.0).getInt(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(2).getDouble(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(2).getFloat(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(true).getString(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(std::string("1")).getInt(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(1).getBool(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(1).getArray(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(Json::Array{}).getObject(); }), mismatch);
    EXPECT_EQ(throwText([] { Json(Json::Object{}).getArray(); }), mismatch);
}

TEST(JsonValue, FloatsAreWidenedAndTheFloatTestChecksTheRange)
{
    EXPECT_EQ(Json(0.1f).getDouble(), 0.10000000149011612);
    EXPECT_TRUE(Json(0.1f).isDouble());

    EXPECT_FALSE(Json(1e39).isFloat());
    EXPECT_THROW(Json(1e39).getFloat(), JsonException);
    EXPECT_TRUE(Json(3.4028234e38).isFloat());
    EXPECT_TRUE(Json(-3.4028234e38).isFloat());
    EXPECT_EQ(Json(3.4028234e38).getFloat(), 3.4028234e38f);
    EXPECT_FALSE(Json(3.4028235e38).isFloat());
    EXPECT_FALSE(Json(std::nan("")).isFloat());
    EXPECT_EQ(Json(0.1).getFloat(), 0.1f);
}

TEST(JsonValue, StringsKeepEveryByte)
{
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(Json(withNul).getString(), withNul);
    EXPECT_TRUE(Json("literal").isString());
    EXPECT_EQ(Json("literal").getString(), "literal");
    EXPECT_TRUE(Json(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(Json(false).isBool());
    EXPECT_FALSE(Json(false).getBool());
}

TEST(JsonValue, EmptyHandleIsNullAndNothingElse)
{
    const Json null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isObject() || null.isArray() || null.isInt() || null.isUint() || null.isInt64() ||
                 null.isUint64() || null.isFloat() || null.isDouble() || null.isBool() || null.isString());
    EXPECT_EQ(throwText([&] { null.getInt(); }), "Queried type does not match!");
    EXPECT_EQ(throwText([&] { null.getObject(); }), "Queried type does not match!");
    EXPECT_EQ(throwText([] { Json().getArray(); }), "Queried type does not match!");
    EXPECT_EQ(throwText([&] { null.getString(); }), "Queried type does not match!");
    EXPECT_FALSE(Json(0).isNull());
}

TEST(JsonValue, CopiesShareTheirNode)
{
    Json original(Json::Object{{"a", 1}});
    Json copy = original;
    copy.getObject()["b"] = 2;
    EXPECT_EQ(original.getObject().size(), 2u);
    EXPECT_EQ(&original.getObject(), &copy.getObject());
}

TEST(JsonValue, ValueFromRapidJsonCopiesConstantStrings)
{
    Json json;
    {
        std::string text = "owned by the caller";
        rapidjson::Value value(rapidjson::StringRef(text.data(), text.size()));
        json = Json(value);
        text.assign(text.size(), 'x');
    }
    EXPECT_EQ(json.getString(), "owned by the caller");
}

TEST(JsonText, RefusesTextThatIsNotOneStandardValue)
{
    const std::string cases[] = {"",          "   ",       "[1,]",  "{\"a\":1,}", "NaN",     "Infinity",
                                 "/*c*/1",    "1 x",       "[1] 2", "'a'",        "1e400",   "[",
                                 "{\"a\" 1}", "\"a\x01\"", "{a:1}", "tru",        "\"\\x\"", "[1 2]",
                                 // Bytes after an embedded NUL are text too.
                                 std::string("{\"a\":1}\0junk", 12), std::string("{}\0", 3)};
    for (const std::string& text : cases)
        EXPECT_EQ(throwText([&] { Json::parse(text); }), "Unable to parse json string.") << text;
}

TEST(JsonText, ReadsScalarsContainersAndMarks)
{
    EXPECT_TRUE(Json::parse("null").isNull());
    EXPECT_EQ(Json::parse("5").getInt(), 5);
    EXPECT_EQ(Json::parse(" [1, 2] ").getArray().size(), 2u);
    EXPECT_EQ(Json::parse(" \t\r\n\"x\" ").getString(), "x");
    EXPECT_TRUE(Json::parse("\xEF\xBB\xBF{}").isObject());
    EXPECT_TRUE(Json::parse("\xBB{}").isObject());
    EXPECT_EQ(Json::parse("\"\\u00e9\\ud83d\\ude00\"").getString(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Json::parse("\"\xFF\"").getString(), "\xFF");
}

TEST(JsonText, LaterMemberOfTheSameNameWins)
{
    Json json = Json::parse("{\"a\":1,\"a\":2}");
    ASSERT_EQ(json.getObject().size(), 1u);
    EXPECT_EQ(json.getObject().at("a").getInt(), 2);
}

TEST(JsonText, NumbersKeepTheKindsOfTheirLiteral)
{
    Json fraction = Json::parse("[1.0]").getArray().at(0);
    EXPECT_TRUE(fraction.isDouble());
    EXPECT_FALSE(fraction.isInt());
    EXPECT_TRUE(Json::parse("1e2").isDouble());
    expectKinds(Json::parse("12345678901234567890"), {false, false, false, true}, "2^64-ish");
    expectKinds(Json::parse("-1"), {true, false, true, false}, "-1");
    EXPECT_TRUE(Json::parse("123456789012345678901").isDouble());
}

TEST(JsonText, NumbersReadBackExactlyWhatWasWritten)
{
    std::vector<double> values = {4.674407370970156e44, 0.1, 1e-300, 5e-324, 1.7976931348623157e308,
                                  -2.2250738585072014e-308, 9007199254740993.0};
    std::mt19937_64 random(7);
    while (values.size() < 2000)
    {
        const uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            values.push_back(value);
    }
    for (double value : values)
    {
        const std::string text = Json(value).toString();
        const double back = Json::parse(text).getDouble();
        EXPECT_EQ(std::memcmp(&back, &value, sizeof(value)), 0) << text;
    }
}

TEST(JsonText, WritesCompactTextInKeyOrder)
{
    EXPECT_EQ(Json().toString(), "null");
    Json json = Json::parse("{\"b\": 1, \"a\": [true, null]}");
    EXPECT_EQ(json.toString(), "{\"a\":[true,null],\"b\":1}");
    EXPECT_EQ(Json(Json::Array{}).toString(), "[]");
    EXPECT_EQ(Json(Json::Object{}).toString(), "{}");
    EXPECT_EQ(Json(int64_t(-9223372036854775807 - 1)).toString(), "-9223372036854775808");
    EXPECT_EQ(Json(std::string("a\0b", 3)).toString(), "\"a\\u0000b\"");
}

TEST(JsonText, WritesDoublesWithTheFewestDigits)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {{1.0, "1.0"},
                          {1e20, "100000000000000000000.0"},
                          {1e21, "1e21"},
                          {0.000001, "0.000001"},
                          {1e-7, "1e-7"},
                          {-0.0, "-0.0"},
                          {0.0, "0.0"},
                          {1.5, "1.5"},
                          {123.456, "123.456"},
                          {0.5, "0.5"},
                          {1.5e22, "1.5e22"},
                          {1.25e-7, "1.25e-7"},
                          {0.1f, "0.10000000149011612"}};
    for (const Case& c : cases)
        EXPECT_EQ(Json(c.value).toString(), c.text) << c.text;
}

TEST(JsonText, EscapesOnlyWhatJsonRequires)
{
    const std::string text = std::string("a\"b\\\n") + '\x01' + "/\x7F\xC3\xA9\b\t\f\r";
    EXPECT_EQ(Json(text).toString(), "\"a\\\"b\\\\\\n\\u0001/\x7F\xC3\xA9\\b\\t\\f\\r\"");
    EXPECT_EQ(Json::parse(Json(text).toString()).getString(), text);
}

TEST(JsonText, IndentedFormUsesFourSpacesALevel)
{
    Json json(Json::Object{{"a", Json::Array{1, 2}}, {"b", Json::Object{}}});
    EXPECT_EQ(json.toString(true), "{\n"
                                   "    \"a\": [\n"
                                   "        1,\n"
                                   "        2\n"
                                   "    ],\n"
                                   "    \"b\": {}\n"
                                   "}");
}

TEST(JsonText, NumbersWithoutTextAreWrittenAsNull)
{
    const double inf = std::numeric_limits<double>::infinity();
    Json json(Json::Object{{"a", std::nan("")}, {"b", Json::Array{inf, 1, -inf}}});
    const std::string text = json.toString();
    EXPECT_EQ(text, "{\"a\":null,\"b\":[null,1,null]}");
    EXPECT_TRUE(Json::parse(text).getObject().at("a").isNull());
    EXPECT_EQ(Json(std::nan("")).toString(), "null");
    EXPECT_EQ(Json(Json::Array{inf}).toString(true), "[\n    null\n]");
}

TEST(JsonText, RefusesNestingDeeperThan256Levels)
{
    EXPECT_EQ(throwText([] { Json::parse(nested(100000)); }), "Unable to parse json string.");
    EXPECT_EQ(throwText([] { Json::parse(nested(100000, "1")); }), "Unable to parse json string.");
    EXPECT_THROW(Json::parse(std::string(100000, '[')), JsonException);
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(100000, '}');
    EXPECT_THROW(Json::parse(objects), JsonException);

    EXPECT_THROW(Json::parse(nested(257)), JsonException);
    Json deepest = Json::parse(nested(256, "\"leaf\""));
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE(deepest.isArray());
        deepest = deepest.getArray().at(0);
    }
    EXPECT_EQ(deepest.getString(), "leaf");
}

TEST(JsonText, RoundTripsThroughRapidJson)
{
    const std::string key("k\0ey", 4);
    Json json(Json::Object{{key, Json::Array{Json(), true, -3, 2.5, "s"}}, {"z", uint64_t(1) << 63}});
    rapidjson::Document document;
    rapidjson::Value value = json.toRapidJson(document.GetAllocator());
    ASSERT_TRUE(value.IsObject());
    Json back(value);
    EXPECT_EQ(back.toString(), json.toString());
    EXPECT_EQ(back.getObject().count(key), 1u);
    EXPECT_EQ(back.getObject().at("z").getUint64(), uint64_t(1) << 63);
}
