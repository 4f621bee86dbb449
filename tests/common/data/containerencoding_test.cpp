#include "common/data/containerencoding.h"

#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using test::Bytes;
using test::bytesOf;
using test::encode;
using test::streamOf;

namespace
{

// A record with one field outside its stream form, to see what reading keeps.
struct Probe : Serializable
{
    int value = 0;
    int untouched = 99;
    Probe() = default;
    explicit Probe(int v) : value(v) {}
    void serialize(IOutDataStream& out) const override { out << value; }
    void deserialize(IInDataStream& in) override { in >> value; }
};

// Ordered by its first field alone, so entries sharing it are duplicates.
struct Keyed
{
    int key = 0;
    int payload = 0;
    bool operator<(const Keyed& other) const { return key < other.key; }
};

IOutDataStream& operator<<(IOutDataStream& out, const Keyed& value)
{
    return out << value.key << value.payload;
}

IInDataStream& operator>>(IInDataStream& in, Keyed& value)
{
    return in >> value.key >> value.payload;
}

} // namespace

TEST(ContainerEncoding, WritesCountThenElements)
{
    struct Case
    {
        const char* what;
        Bytes actual;
        Bytes expected;
    };
    const Case cases[] = {
        {"empty list", encode(std::vector<double>()), {0, 0, 0, 0}},
        {"empty map", encode(std::map<std::string, int>()), {0, 0, 0, 0}},
        {"strings", encode(std::vector<std::string>{"ab", ""}), {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}},
        {"map in key order", encode(std::map<int, float>{{7, 2.0f}, {1, 0.5f}}), {2, 0,    0, 0, 1, 0, 0, 0, 0, 0,
                                                                                  0, 0x3F, 7, 0, 0, 0, 0, 0, 0, 0x40}},
        {"set in order", encode(std::set<short>{3, -1}), {2, 0, 0, 0, 0xFF, 0xFF, 3, 0}},
        {"pair", encode(std::pair<int, unsigned char>(1, 2)), {1, 0, 0, 0, 2}},
        {"flags", encode(std::vector<bool>{true, false, true}), {3, 0, 0, 0, 1, 0, 1}},
        {"bytes like a string", encode(std::vector<unsigned char>{'a', 'b'}), encode(std::string("ab"))},
        {"empty optional", encode(std::shared_ptr<int>()), {0}},
        {"present optional", encode(std::make_unique<int>(5)), {1, 5, 0, 0, 0}},
        {"optionals in a list",
         encode(std::vector<std::shared_ptr<int>>{nullptr, std::make_shared<int>(2), nullptr}),
         {3, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0}},
        {"nested streams", encode(std::vector<DataStream>{streamOf({7})}), {1, 0, 0, 0, 1, 0, 0, 0, 7}},
        {"serializable elements", encode(std::vector<Probe>{Probe(4)}), {1, 0, 0, 0, 4, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(ContainerEncoding, NestedContainersRoundTrip)
{
    std::map<int, std::set<std::pair<int, std::string>>> nested{{-3, {{1, "a"}, {0, "zz"}}}, {8, {}}};
    std::vector<std::vector<unsigned char>> blobs{{1, 2}, {}, {255}};
    std::vector<glm::vec3> points{{1, 2, 3}, {-0.5f, 0, 1e20f}};
    std::map<std::string, std::string> texts{{"b", ""}, {"a", "x"}};
    DataStream stream;
    stream << nested << blobs << points << texts;

    decltype(nested) nestedBack{{5, {}}};
    decltype(blobs) blobsBack;
    decltype(points) pointsBack{{9, 9, 9}};
    decltype(texts) textsBack;
    stream >> nestedBack >> blobsBack >> pointsBack >> textsBack;
    EXPECT_EQ(nestedBack, nested);
    EXPECT_EQ(blobsBack, blobs);
    EXPECT_EQ(pointsBack, points);
    EXPECT_EQ(textsBack, texts);
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(ContainerEncoding, ZeroCountEmptiesEveryKindOfContainer)
{
    DataStream stream = streamOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<int> list{1, 2};
    std::map<int, int> map{{1, 2}};
    std::set<std::string> set{"a"};
    stream >> list >> map >> set;
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(set.empty());
}

TEST(ContainerEncoding, FirstOccurrenceOfAKeyWins)
{
    DataStream mapData;
    mapData << 2u << 3 << 1.0f << 3 << 2.0f << 5;
    std::map<int, float> map;
    mapData >> map;
    EXPECT_EQ(map, (std::map<int, float>{{3, 1.0f}}));
    int after = 0;
    mapData >> after; // the dropped entry was read completely
    EXPECT_EQ(after, 5);

    DataStream setData;
    setData << 3u << Keyed{1, 10} << Keyed{2, 20} << Keyed{1, 30};
    std::set<Keyed> set;
    setData >> set;
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.begin()->payload, 10);
    EXPECT_EQ(setData.remaining(), 0u);
}

TEST(ContainerEncoding, CountBeyondTheDataKeepsWhatWasReadThenThrows)
{
    DataStream stream = streamOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0});
    std::vector<int> list{7, 7, 7};
    EXPECT_THROW(stream >> list, std::out_of_range);
    EXPECT_EQ(list, (std::vector<int>{1, 2}));

    DataStream strings = streamOf({0x00, 0x00, 0x00, 0x80, 1, 0, 0, 0, 'x', 5, 0, 0, 0});
    std::set<std::string> set;
    EXPECT_THROW(strings >> set, std::out_of_range);
    EXPECT_EQ(set, (std::set<std::string>{"x"}));
}

TEST(ContainerEncoding, OptionalReadsIntoTheObjectItHolds)
{
    auto held = std::make_shared<Probe>(1);
    held->untouched = 5;
    std::shared_ptr<Probe> otherHolder = held;
    Probe* address = held.get();

    DataStream present = streamOf({0x02, 42, 0, 0, 0});
    present >> held;
    EXPECT_EQ(held.get(), address);
    EXPECT_EQ(held->value, 42);
    EXPECT_EQ(held->untouched, 5);
    EXPECT_EQ(otherHolder->value, 42);
    EXPECT_EQ(encode(held), (Bytes{0x01, 42, 0, 0, 0}));

    DataStream absent = streamOf({0x00});
    absent >> held;
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(otherHolder->value, 42);

    std::unique_ptr<Probe> empty;
    DataStream fresh = streamOf({0x01, 3, 0, 0, 0});
    fresh >> empty;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->value, 3);
    EXPECT_EQ(empty->untouched, 99);
}

TEST(ContainerEncoding, ListOfOptionalsKeepsEmptyPositions)
{
    DataStream stream = streamOf({0x03, 0, 0, 0, 0x00, 0x01, 6, 0, 0, 0, 0x00});
    std::vector<std::shared_ptr<Probe>> list;
    stream >> list;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    EXPECT_EQ(list[1]->value, 6);
    EXPECT_EQ(list[2], nullptr);
}

TEST(ContainerEncoding, FlagBytesReadNonZeroAsTrueAndWriteBackOne)
{
    DataStream stream = streamOf({0x02, 0, 0, 0, 0x7F, 0x00});
    std::vector<bool> flags;
    stream >> flags;
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(encode(flags), (Bytes{0x02, 0, 0, 0, 0x01, 0x00}));
}
