#include "common/script/luavalue.h"

#include "common/script/basemaker.h"
#include "tests/common/script/testobjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace
{

using Table = LuaValueEx::Table;

LuaValue nil()
{
    return LuaValue();
}

template <class F>
std::string errorOf(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "no error";
}

TEST(ScriptNameHash, MatchesTheKnownValues)
{
    EXPECT_EQ(lua::nameHash(""), 5381);
    EXPECT_EQ(lua::nameHash("abc"), 181774725);
    // Bytes above 127 count as negative numbers.
    EXPECT_EQ(lua::nameHash("\xff"), int32_t(5381u ^ ((5381u << 5) ^ 0xffffffffu)));
}

TEST(UserObject, TypeOfARegisteredClassAndFailureOfAnUnregisteredOne)
{
    test::Vec3Object vector;
    EXPECT_EQ(vector.typeName(), "TestVec3");
    EXPECT_EQ(vector.typeId(), lua::nameHash("TestVec3"));
    test::UnregisteredObject stranger;
    EXPECT_THROW(stranger.typeId(), std::out_of_range);
    EXPECT_THROW(BaseMaker::copy(stranger), std::out_of_range);
    EXPECT_THROW(BaseMaker::create(lua::nameHash("NoSuchType")), std::out_of_range);
}

TEST(LuaValue, EqualityComparesNumbersAcrossAlternativesAndTheRestWithinTheirOwn)
{
    test::PlainObject a, b;
    struct Case
    {
        LuaValue left, right;
        bool equal;
    };
    const Case cases[] = {
        {nil(), nil(), true},
        {nil(), 0, false},
        {nil(), false, false},
        {nil(), "", false},
        {1, 1u, true},
        {1, 1.0, true},
        {1, true, true},
        {1u, true, true},
        {1.0, true, true},
        {"1", 1, false},
        {"1", true, false},
        {-1, 4294967295u, true},
        {-1, -1.0, true},
        {4294967295u, -1.0, false},
        {2, true, false},
        {0, false, true},
        {false, false, true},
        {std::nan(""), std::nan(""), false},
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
        {std::string("a\0b", 3), "a", false},
        {&a, &a, true},
        {&a, &b, false},
        {&a, nil(), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.left == c.right, c.equal) << c.left << " == " << c.right;
        EXPECT_EQ(c.right == c.left, c.equal) << c.right << " == " << c.left;
    }
    EXPECT_TRUE(LuaValue(3) == 3u);
    EXPECT_TRUE(LuaValue("x") == "x");
    EXPECT_TRUE(LuaValue(&a) == static_cast<UserObject*>(&a));
}

TEST(LuaValue, OrderingRanksAlternativesAndComparesWithinOne)
{
    test::PlainObject a, b;
    UserObject* low = std::less<UserObject*>()(&a, &b) ? &a : &b;
    UserObject* high = low == &a ? &b : &a;
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        LuaValue left, right;
        bool less;
    };
    const Case cases[] = {
        {2, "10", true},         // every number before every string
        {"10", 2, false},
        {-1, 0u, true},          // numbers by exact value
        {4294967295u, -1, false},
        {1, 1.9, true},
        {-2, -1.5, true},
        {1u, 4294967297.0, true},
        {1.5, 2, true},
        {-infinity, std::numeric_limits<int>::min(), true},
        {4294967295u, infinity, true},
        {1, 1u, true},           // equal values: int, uint, double
        {1u, 1.0, true},
        {1.0, 1, false},
        {0, -0.0, true},
        {-0.0, 0.0, false},
        {0.0, -0.0, false},
        {infinity, nan, true},   // NaN after every number
        {nan, 1.0, false},
        {nan, nan, false},
        {nan, false, true},      // numbers before bools
        {1, true, true},
        {false, 1, false},
        {false, true, true},
        {true, false, false},
        {true, "", true},        // bools before strings
        {"true", true, false},
        {"abc", "abd", true},
        {"ab", "abc", true},     // a proper prefix first
        {std::string("\x80"), "a", false}, // bytes compare unsigned
        {"zzz", nil(), true},    // strings before objects
        {nil(), "abc", false},
        {nil(), 5, false},
        {nil(), nil(), false},
        {nil(), low, true},      // nil first among objects
        {low, nil(), false},
        {low, high, true},       // then by address
        {high, low, false},
        {low, 1, false},
        {1, low, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left < c.right, c.less) << c.left << " < " << c.right;
}

TEST(LuaValue, NumbersOrderBeforeStringsThatAreNoNumbersSoMixedKeysStayDistinct)
{
    for (const LuaValue& number : {LuaValue(5), LuaValue(5u), LuaValue(5.0)})
    {
        for (const char* text : {"name", "99999999999", ""})
            EXPECT_TRUE(number < LuaValue(text)) << number << " " << text;
        EXPECT_FALSE(LuaValue("name") < number) << number;
    }
    Table table{{1, "one"}, {"name", "n"}, {2, "two"}};
    EXPECT_EQ(table.size(), 3u);
}

TEST(LuaValue, ConversionsOfObjectsThrowTheirTexts)
{
    test::PlainObject object;
    const LuaValue value(&object);
    struct Case
    {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] { value.toInt(); }, "tried converting user data to int"},
        {[&] { value.toFloat(); }, "tried converting user data to float"},
        {[&] { value.toDouble(); }, "tried converting user data to double"},
        {[&] { value.toString(); }, "tried converting user data to string"},
        {[&] { nil().toInt(); }, "tried converting user data to int"},
        {[&] { nil().toFloat(); }, "tried converting user data to float"},
        {[&] { nil().toDouble(); }, "tried converting user data to double"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.text);
    EXPECT_TRUE(value.toBool());
    EXPECT_EQ(value.describe(), "TestPlain");
}

TEST(LuaValue, ConversionsOfEachAlternative)
{
    struct Case
    {
        LuaValue value;
        int asInt;
        float asFloat;
        double asDouble;
        bool asBool;
        const char* asString;
    };
    const Case cases[] = {
        {-3, -3, -3.0f, -3.0, true, "-3"},
        {4294967295u, -1, 4294967296.0f, 4294967295.0, true, "4294967295"},
        {-2.75, -2, -2.75f, -2.75, true, "-2.75"},
        {1234567.0, 1234567, 1234567.0f, 1234567.0, true, "1.23457e+06"},
        {0.0, 0, 0.0f, 0.0, false, "0"},
        {std::nan(""), 0, std::nanf(""), std::nan(""), true, "nan"},
        {true, 1, 1.0f, 1.0, true, "true"},
        {false, 0, 0.0f, 0.0, false, "false"},
        {" 42abc", 42, 42.0f, 42.0, true, " 42abc"},
        {"0.1", 0, 0.1f, double(0.1f), true, "0.1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.toInt(), c.asInt);
        if (std::isnan(c.asFloat))
        {
            EXPECT_TRUE(std::isnan(c.value.toFloat()));
            EXPECT_TRUE(std::isnan(c.value.toDouble()));
        }
        else
        {
            EXPECT_EQ(c.value.toFloat(), c.asFloat);
            EXPECT_EQ(c.value.toDouble(), c.asDouble);
        }
        EXPECT_EQ(c.value.toBool(), c.asBool);
        EXPECT_EQ(c.value.toString(), c.asString);
        EXPECT_EQ(c.value.describe(), c.asString);
    }
    EXPECT_NE(LuaValue("0.1").toDouble(), 0.1);
    EXPECT_EQ(nil().toString(), "nil");
    EXPECT_EQ(nil().describe(), "nil");
    EXPECT_FALSE(nil().toBool());
    EXPECT_EQ(LuaValue(1e300).toInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(errorOf([] { LuaValue("abc").toInt(); }), "stoi");
    EXPECT_EQ(errorOf([] { LuaValue("99999999999").toInt(); }), "stoi");
    EXPECT_EQ(errorOf([] { LuaValue("abc").toFloat(); }), "stof");
    EXPECT_EQ(errorOf([] { LuaValue("abc").toDouble(); }), "stof");
    EXPECT_THROW(LuaValue("abc").toInt(), std::invalid_argument);
    EXPECT_THROW(LuaValue("1e99").toFloat(), std::out_of_range);
}

TEST(LuaValueEx, TablesOrderAfterSingleValuesAndEntryByEntry)
{
    const LuaValueEx empty{Table()};
    const LuaValueEx oneOne{Table{{1, 1}}};
    const LuaValueEx oneTwo{Table{{1, 2}}};
    const LuaValueEx twoOne{Table{{2, 1}}};
    const LuaValueEx longer{Table{{1, 1}, {2, 1}}};
    struct Case
    {
        const LuaValueEx& left;
        const LuaValueEx& right;
        bool less;
    };
    const LuaValueEx big("zzz");
    const Case cases[] = {
        {big, empty, true},   {empty, big, false},     {empty, oneOne, true}, {oneOne, empty, false},
        {oneOne, oneTwo, true}, {oneTwo, oneOne, false}, {oneTwo, twoOne, true}, {oneOne, longer, true},
        {longer, oneOne, false}, {oneOne, oneOne, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left < c.right, c.less) << c.left << " < " << c.right;
    const LuaValueEx same{Table{{1, 1}}};
    EXPECT_FALSE(same < oneOne);
    EXPECT_FALSE(oneOne < same);

    // Tables as keys.
    Table nested{{oneOne, "a"}, {same, "b"}, {empty, "c"}};
    EXPECT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested.begin()->second.toString(), "c");
}

TEST(LuaValueEx, SingleValueAndTableAccessRefuseTheOtherKind)
{
    const LuaValueEx table{Table{{1, true}}};
    const LuaValueEx single(5);
    const std::string notValue = "LuaValueEx holds a table, not a single value!";
    EXPECT_EQ(errorOf([&] { table.getValue(); }), notValue);
    EXPECT_EQ(errorOf([&] { table.toString(); }), notValue);
    EXPECT_EQ(errorOf([&] { table.toInt(); }), notValue);
    EXPECT_EQ(errorOf([&] { table.toBool(); }), notValue);
    EXPECT_EQ(errorOf([&] { table.describe(); }), notValue);
    EXPECT_EQ(errorOf([&] { table.getUserObject<UserObject>(); }), notValue);
    EXPECT_EQ(errorOf([&] { single.getTable(); }), "LuaValueEx holds a single value, not a table!");
    EXPECT_EQ(table.which(), 1);
    EXPECT_EQ(single.which(), 0);
    EXPECT_STREQ(table.typeName(), "table");
    EXPECT_STREQ(single.typeName(), "int");
    EXPECT_STREQ(LuaValueEx().typeName(), "object");
    EXPECT_FALSE(table.isUserObject());
    EXPECT_FALSE(single.isUserObject());
    EXPECT_TRUE(LuaValueEx().isUserObject());
}

TEST(LuaValueEx, UserObjectsAreSeenThroughTheirClassesAndBases)
{
    test::Vec3Object vector(1, 2, 3);
    const LuaValueEx value(&vector);
    EXPECT_EQ(value.getUserObject<test::Vec3Object>(), &vector);
    ASSERT_NE(value.getUserObject<glm::vec3>(), nullptr);
    EXPECT_EQ(value.getUserObject<glm::vec3>()->y, 2.0f);
    EXPECT_EQ(value.getUserObject<test::CounterObject>(), nullptr);
    EXPECT_EQ(LuaValueEx().getUserObject<test::Vec3Object>(), nullptr);
    EXPECT_EQ(LuaValueEx(3).getUserObject<test::Vec3Object>(), nullptr);
}

TEST(LuaValueEx, PrintedForms)
{
    test::Vec3Object vector;
    struct Case
    {
        LuaValueEx value;
        const char* text;
    };
    const Case cases[] = {
        {nil(), "nil"},
        {-4, "-4"},
        {4000000000u, "4000000000"},
        {0.5, "0.5"},
        {true, "1"},
        {"say \"hi\"", "\"say \"hi\"\""},
        {&vector, "TestVec3"},
        {Table(), "{}"},
        {Table{{1, true}}, "{[1, 1]}"},
        {Table{{"b", 2}, {"a", Table{{1, "x"}}}}, "{[\"a\", {[1, \"x\"]}] [\"b\", 2]}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toPrintString(), c.text);

    // A single value follows the stream's flags; table entries use fresh ones.
    std::ostringstream words;
    words << std::boolalpha << std::fixed << LuaValueEx(true) << ' ' << LuaValueEx(0.5) << ' '
          << LuaValueEx(Table{{true, 0.5}});
    EXPECT_EQ(words.str(), "true 0.500000 {[1, 0.5]}");
}

TEST(LuaValueEx, CloneCopiesObjectsAndDeleteUserObjectsFreesThemAll)
{
    const int before = test::LiveCount::live;
    test::CounterObject counter(7);
    test::Vec3Object key(1, 2, 3);
    const LuaValueEx original{
        Table{{"counter", &counter}, {"n", 3}, {Table{{&key, Table{{1, &counter}}}}, true}}};
    {
        LuaValueEx copy = original.clone();
        EXPECT_EQ(test::LiveCount::live, before + 2 + 3);
        const auto& table = copy.getTable();
        auto copied = table.at("counter").getUserObject<test::CounterObject>();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, &counter);
        EXPECT_EQ(copied->number, 7);
        EXPECT_EQ(table.at("n").toInt(), 3);
        const auto& keyTable = table.rbegin()->first.getTable();
        EXPECT_NE(keyTable.begin()->first.getUserObject<test::Vec3Object>(), &key);
        EXPECT_EQ(*keyTable.begin()->first.getUserObject<glm::vec3>(), glm::vec3(1, 2, 3));
        copy.deleteUserObjects();
        EXPECT_EQ(test::LiveCount::live, before + 2);
    }
    EXPECT_EQ(LuaValue(5).clone(), 5);
    EXPECT_EQ(nil().clone(), nil());

    // A class without a maker cannot be cloned; copies made before it are freed.
    test::UnregisteredObject stranger;
    const LuaValueEx mixed{Table{{1, &counter}, {2, &stranger}}};
    EXPECT_THROW(mixed.clone(), std::out_of_range);
    EXPECT_EQ(test::LiveCount::live, before + 2);
}

TEST(LuaValueEx, ConvertUserObjectsTurnsObjectsIntoPlainData)
{
    test::Vec3Object position(1.5f, 2, 3);
    test::Vec3Object keyObject;
    test::IVec2Object cell(4, -5);
    test::UuidObject id(ut::uuid(0x0123456789abcdefull, 0xfedcba9876543210ull));
    test::PlainObject plain;
    LuaValueEx value{Table{
        {"pos", &position},
        {"name", "ship"},
        {"cell", &cell},
        {"id", &id},
        {"other", &plain},
        {"nested", Table{{1, &position}}},
    }};
    value.convertUserObjects();
    const auto& table = value.getTable();
    EXPECT_EQ(table.size(), 6u);
    EXPECT_EQ(table.at("pos").toPrintString(), "{[\"x\", 1.5] [\"y\", 2] [\"z\", 3]}");
    EXPECT_EQ(table.at("pos").getTable().at("x").getValue().which(), LuaValue::Double);
    EXPECT_EQ(table.at("name").toString(), "ship");
    EXPECT_EQ(table.at("cell").toPrintString(), "{[\"x\", 4] [\"y\", -5]}");
    EXPECT_EQ(table.at("cell").getTable().at("y").getValue().which(), LuaValue::Int);
    EXPECT_EQ(table.at("id").toString(), id.toString());
    EXPECT_TRUE(table.at("other").getValue() == nil());
    EXPECT_EQ(table.at("nested").toPrintString(), "{[1, {[\"x\", 1.5] [\"y\", 2] [\"z\", 3]}]}");

    // Entries keyed by an object or by nil go; other keys, tables included, stay unconverted.
    LuaValueEx keyed{Table{{&keyObject, 1}, {false, &position}, {Table{{1, &keyObject}}, 2}}};
    keyed.convertUserObjects();
    EXPECT_EQ(keyed.toPrintString(), "{[0, {[\"x\", 1.5] [\"y\", 2] [\"z\", 3]}] [{[1, TestVec3]}, 2]}");
    LuaValueEx nilKeyed{Table{{nil(), 2}}};
    nilKeyed.convertUserObjects();
    EXPECT_TRUE(nilKeyed.getTable().empty());

    LuaValueEx single(&plain);
    single.convertUserObjects();
    EXPECT_TRUE(single.getValue() == nil());
}

} // namespace
