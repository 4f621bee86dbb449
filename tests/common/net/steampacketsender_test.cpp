#include "common/net/steampacketsender.h"

#include "common/net/networkmessage.h"
#include "common/net/partialmessageprocessor.h"
#include "common/util/ratecounter.h"
#include "tests/common/data/streambytes.h"
#include "tests/common/net/recordingnetworking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

// A message whose serialised form is exactly `size` bytes.
NetworkMessage messageOfSize(uint32_t size, int32_t type = 31)
{
    NetworkMessage message(type);
    message.body.resize(size - NetworkMessage::getHeaderSize());
    auto* bytes = static_cast<uint8_t*>(message.body.data());
    for (uint32_t i = 0; i < message.body.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    return message;
}

NetworkMessage readPacket(const test::RecordingNetworking::Packet& packet)
{
    DataStream stream = test::streamOf(packet.bytes);
    NetworkMessage message;
    stream >> message;
    return message;
}

constexpr uint64_t peer = 76561198000000001ull;

TEST(SteamPacketSender, SmallMessagesGoAsOnePacketOfTheRequestedKind)
{
    struct Case
    {
        uint32_t size;
        int kind;
        EP2PSend expected;
    };
    const Case cases[] = {
        {1200, DeliveryKind::Unreliable, k_EP2PSendUnreliable},
        {1200, DeliveryKind::Critical, k_EP2PSendReliableWithBuffering},
        {1200, DeliveryKind::UnreliableNoDelay, k_EP2PSendUnreliableNoDelay},
        {20, 7, k_EP2PSendUnreliable},
        {1201, DeliveryKind::Unreliable, k_EP2PSendReliable},
        {1201, DeliveryKind::Critical, k_EP2PSendReliable},
        {1000000, DeliveryKind::UnreliableNoDelay, k_EP2PSendReliable},
    };
    for (const auto& c : cases)
    {
        test::RecordingNetworking networking;
        SteamPacketSender sender(&networking, peer);
        const NetworkMessage message = messageOfSize(c.size);
        sender.send(message, c.kind);
        ASSERT_EQ(networking.packets.size(), 1u) << c.size;
        const auto& packet = networking.packets[0];
        EXPECT_EQ(packet.type, c.expected) << c.size << " kind " << c.kind;
        EXPECT_EQ(packet.peer, peer);
        EXPECT_EQ(packet.channel, 0);
        EXPECT_EQ(packet.bytes.size(), c.size);
        EXPECT_EQ(readPacket(packet), message);
    }
}

TEST(SteamPacketSender, LargeMessagesGoInPartsThatJoinToTheOriginal)
{
    test::RecordingNetworking networking;
    SteamPacketSender sender(&networking);
    sender.setSteamId(peer);
    const NetworkMessage large = messageOfSize(1000001);
    sender.send(large, DeliveryKind::Unreliable);

    ASSERT_EQ(networking.packets.size(), 2u);
    const NetworkMessage first = readPacket(networking.packets[0]);
    const NetworkMessage second = readPacket(networking.packets[1]);
    EXPECT_EQ(first.body.size(), 999980u);
    EXPECT_EQ(second.body.size(), 21u);
    for (const auto* part : {&first, &second})
    {
        EXPECT_EQ(part->type, 31);
        EXPECT_EQ(part->seqnum, 1);
        EXPECT_EQ(part->partCount, 2);
    }
    EXPECT_EQ(second.partIndex, 1);
    EXPECT_EQ(networking.packets[0].type, k_EP2PSendReliable);
    EXPECT_EQ(networking.packets[1].type, k_EP2PSendUnreliable); // the small last part goes by its kind

    PartialMessageProcessor processor;
    NetworkMessage a = first, b = second;
    EXPECT_EQ(processor.process(a), nullptr);
    const auto joined = processor.process(b);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(*joined, large);

    // The next message sent in parts has the next seqnum.
    sender.send(messageOfSize(2500000), DeliveryKind::Critical);
    ASSERT_EQ(networking.packets.size(), 5u);
    EXPECT_EQ(readPacket(networking.packets[4]).seqnum, 2);
    EXPECT_EQ(readPacket(networking.packets[4]).partCount, 3);
}

TEST(SteamPacketSender, ARefusedPacketIsLostButCounted)
{
    test::RecordingNetworking networking;
    networking.accept = false;
    SteamPacketSender sender(&networking, peer);
    auto* counter = static_cast<ut::RateCounter*>(ut::PerformanceCounters::get("NETWORK_STEAM_SEND"));
    ASSERT_NE(counter, nullptr);
    const uint64_t before = counter->total();
    sender.send(messageOfSize(64, 9), DeliveryKind::Critical);
    EXPECT_EQ(networking.packets.size(), 1u);
    EXPECT_EQ(counter->total(), before + 64);
}

class PartialMessages : public ::testing::Test
{
protected:
    // The parts a sender makes of the message, as the receiver reads them.
    std::vector<NetworkMessage> partsOf(const NetworkMessage& message, int32_t seqnum = 1)
    {
        test::RecordingNetworking networking;
        SteamPacketSender sender(&networking, peer);
        for (int32_t i = 1; i < seqnum; ++i)
            sender.send(messageOfSize(1000001), 0);
        networking.packets.clear();
        sender.send(message, DeliveryKind::Critical);
        std::vector<NetworkMessage> parts;
        for (const auto& packet : networking.packets)
            parts.push_back(readPacket(packet));
        return parts;
    }

    PartialMessageProcessor processor;
};

TEST_F(PartialMessages, WholeMessagesPassAtOnce)
{
    for (int32_t partCount : {0, 1})
    {
        NetworkMessage message = messageOfSize(40);
        message.partCount = partCount;
        message.partIndex = 5;
        const NetworkMessage expected = message;
        const auto passed = processor.process(message);
        ASSERT_NE(passed, nullptr);
        EXPECT_EQ(*passed, expected);
        EXPECT_EQ(message.body.size(), 0u); // the body was taken
    }
}

TEST_F(PartialMessages, PartsJoinInAnyOrderAndKeepTheWholeMessagesEnvelope)
{
    NetworkMessage original = messageOfSize(2100000, 77);
    const std::vector<NetworkMessage> parts = partsOf(original);
    ASSERT_EQ(parts.size(), 3u);

    std::vector<size_t> order{2, 0, 1};
    std::mt19937 shuffle(5);
    for (int round = 0; round < 3; ++round)
    {
        std::shuffle(order.begin(), order.end(), shuffle);
        std::shared_ptr<NetworkMessage> joined;
        for (size_t i : order)
        {
            EXPECT_EQ(joined, nullptr);
            NetworkMessage part = parts[i];
            joined = processor.process(part);
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(*joined, original);
        EXPECT_EQ(joined->seqnum, 0);
        EXPECT_EQ(joined->partIndex, 0);
        EXPECT_EQ(joined->partCount, 1);
        EXPECT_EQ(processor.pendingMessages(), 0u);
    }
}

TEST_F(PartialMessages, ARepeatedPartReplacesAndAnEmptyPartBlocksCompletion)
{
    const NetworkMessage original = messageOfSize(1500000);
    const std::vector<NetworkMessage> parts = partsOf(original, 4);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].seqnum, 4);

    NetworkMessage garbled = parts[0];
    static_cast<uint8_t*>(garbled.body.data())[100] ^= 0xFF;
    NetworkMessage fixed = parts[0];
    NetworkMessage empty = parts[1];
    empty.body.clear();
    NetworkMessage last = parts[1];

    EXPECT_EQ(processor.process(garbled), nullptr);
    EXPECT_EQ(processor.process(fixed), nullptr);
    EXPECT_EQ(processor.process(empty), nullptr);
    EXPECT_EQ(processor.pendingMessages(), 1u);
    const auto joined = processor.process(last);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(*joined, original);
}

TEST_F(PartialMessages, ForgedPartNumbersAreDropped)
{
    struct Case
    {
        int32_t index;
        int32_t count;
    };
    const Case cases[] = {{2, 2}, {-1, 3}, {0, -1}, {0, 1000000}};
    for (const auto& c : cases)
    {
        NetworkMessage part = messageOfSize(30);
        part.seqnum = 9;
        part.partIndex = c.index;
        part.partCount = c.count;
        EXPECT_EQ(processor.process(part), nullptr) << c.index << "/" << c.count;
    }
    EXPECT_EQ(processor.pendingMessages(), 0u);
}

TEST_F(PartialMessages, UnfinishedMessagesAreBounded)
{
    for (int32_t seqnum = 1; seqnum <= 40; ++seqnum)
    {
        NetworkMessage part = messageOfSize(30);
        part.seqnum = seqnum;
        part.partCount = 2;
        processor.process(part);
    }
    EXPECT_EQ(processor.pendingMessages(), PartialMessageProcessor::maxPendingMessages);
}

TEST_F(PartialMessages, PendingBytesStayExactOnEveryPath)
{
    // A 70-byte message cut into parts of 40 and 30 bytes, and filler parts.
    DataStream whole;
    whole << messageOfSize(70);
    const std::vector<uint8_t> bytes = test::bytesOf(whole);
    const DataStream head = test::streamOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    const DataStream tail = test::streamOf(std::vector<uint8_t>(bytes.begin() + 40, bytes.end()));
    auto filler = [](size_t size) { return test::streamOf(std::vector<uint8_t>(size, 0xAB)); };

    struct Step
    {
        int32_t seqnum, index, count;
        DataStream body;
        uint64_t pendingBytes;
        size_t pendingMessages;
    };
    const Step steps[] = {
        {1, 0, 2, filler(25), 25, 1},
        {1, 0, 2, head, 40, 1},        // a repeated part replaces the bytes of the first
        {2, 0, 3, filler(50), 90, 2},
        {2, 0, 3, filler(70), 40, 1},  // the replacement passes the limit: message 2 goes, once
        {3, 0, 2, filler(61), 40, 1},  // one byte over the limit
        {3, 2, 3, filler(60), 100, 2}, // exactly at the limit
        {3, 0, 2, filler(5), 45, 2},   // fewer parts: the surplus part's bytes go
        {1, 1, 2, tail, 5, 1},         // message 1 is whole and leaves
    };
    PartialMessageProcessor limited(100);
    for (const auto& step : steps)
    {
        NetworkMessage part(5);
        part.seqnum = step.seqnum;
        part.partIndex = step.index;
        part.partCount = step.count;
        part.body = step.body;
        const auto joined = limited.process(part);
        EXPECT_EQ(joined != nullptr, &step == &steps[std::size(steps) - 1]) << step.seqnum << "/" << step.index;
        EXPECT_EQ(limited.pendingByteCount(), step.pendingBytes) << step.seqnum << "/" << step.index;
        EXPECT_EQ(limited.pendingMessages(), step.pendingMessages) << step.seqnum << "/" << step.index;
    }
}

TEST_F(PartialMessages, AJoinedMessageThatCannotBeReadThrowsAndItsPartsStay)
{
    NetworkMessage first(5), second(5);
    first.seqnum = second.seqnum = 3;
    first.partCount = second.partCount = 2;
    second.partIndex = 1;
    first.body = test::streamOf({1, 2, 3});
    second.body = test::streamOf({4});
    EXPECT_EQ(processor.process(first), nullptr);
    EXPECT_THROW(processor.process(second), std::out_of_range);
    EXPECT_EQ(processor.pendingMessages(), 1u);
}

} // namespace
