#include "common/net/networkmessage.h"

#include "common/net/controlmessage.h"
#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace
{

using test::Bytes;

NetworkMessage messageWithBody(int32_t type, const Bytes& body)
{
    NetworkMessage message(type);
    message.body = test::streamOf(body);
    return message;
}

TEST(NetworkMessage, DefaultsAreAWholeControlMessage)
{
    const NetworkMessage plain;
    const NetworkMessage typed(42);
    for (const auto* message : {&plain, &typed})
    {
        EXPECT_EQ(message->seqnum, 0);
        EXPECT_EQ(message->partIndex, 0);
        EXPECT_EQ(message->partCount, 1);
        EXPECT_EQ(message->body.size(), 0u);
    }
    EXPECT_EQ(plain.type, 0);
    EXPECT_EQ(typed.type, 42);
    EXPECT_EQ(plain.getSize(), 20u);
    EXPECT_EQ(NetworkMessage::getHeaderSize(), 20u);
}

TEST(NetworkMessage, WireFormPutsTheBodyBeforeThePartNumbers)
{
    NetworkMessage message = messageWithBody(7, {0xAA, 0xBB});
    message.seqnum = 3;
    message.partIndex = 1;
    message.partCount = 2;
    // The body goes whole, whatever its read position.
    unsigned char skipped = 0;
    message.body >> skipped;

    const Bytes expected{0x07, 0, 0, 0, 0x03, 0, 0, 0, 0x02, 0, 0, 0, 0xAA, 0xBB,
                         0x01, 0, 0, 0, 0x02, 0, 0, 0};
    EXPECT_EQ(test::encode(message), expected);
    EXPECT_EQ(message.getSize(), expected.size());

    DataStream stream = test::streamOf(expected);
    NetworkMessage read;
    stream >> read;
    EXPECT_EQ(read, message);
    // The body can be read from its start at once.
    EXPECT_EQ(read.body.getReadPosition(), 0);
    EXPECT_EQ(read.body.getWritePosition(), 0);
    read.body >> skipped;
    EXPECT_EQ(skipped, 0xAA);
}

TEST(NetworkMessage, ReadingAShortStreamThrows)
{
    Bytes bytes = test::encode(messageWithBody(1, {1, 2, 3}));
    bytes.pop_back();
    DataStream stream = test::streamOf(bytes);
    NetworkMessage read;
    EXPECT_THROW(stream >> read, std::out_of_range);

    // A body length beyond the stream is refused before anything is allocated.
    DataStream forged = test::streamOf({0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(forged >> read, std::out_of_range);
}

TEST(NetworkMessage, EqualityIgnoresOnlyTheBodyPositions)
{
    const NetworkMessage base = messageWithBody(5, {1, 2});
    NetworkMessage moved = base;
    moved.body.setReadPosition(1);
    EXPECT_EQ(moved, base);

    auto changed = [&](auto change) {
        NetworkMessage other = base;
        change(other);
        return other;
    };
    EXPECT_NE(changed([](NetworkMessage& m) { m.type = 6; }), base);
    EXPECT_NE(changed([](NetworkMessage& m) { m.seqnum = 1; }), base);
    EXPECT_NE(changed([](NetworkMessage& m) { m.partIndex = 1; }), base);
    EXPECT_NE(changed([](NetworkMessage& m) { m.partCount = 2; }), base);
    EXPECT_NE(changed([](NetworkMessage& m) { m.body << 3; }), base);
}

TEST(NetworkMessage, CopiesOwnTheirBodyAndMovesTakeIt)
{
    NetworkMessage original = messageWithBody(9, {1, 2, 3});
    NetworkMessage copy = original;
    copy.body.resize(0);
    EXPECT_EQ(original.body.size(), 3u);

    NetworkMessage taken = std::move(original);
    EXPECT_EQ(taken.body.size(), 3u);
    EXPECT_EQ(original.body.size(), 0u); // NOLINT(bugprone-use-after-move)
}

TEST(NetworkMessage, DescriptionNamesTypeBodySizeAndSeqnum)
{
    NetworkMessage message(12);
    message.body.resize(30);
    EXPECT_EQ(message.toString(), "Type: 12, Size: 30, Seqnum: 0");
}

TEST(ControlMessages, RecordsAreTheirCodeThenTheirFields)
{
    struct Case
    {
        const char* name;
        Bytes written;
        Bytes expected;
    };
    AuthResultMessage refused;
    refused.reason = "no";
    AuthTicketMessage ticket;
    ticket.ticket = test::streamOf({0x5A, 0x5B});
    const Bytes resultBytes{0x0B, 0, 0, 0, 0x00, 0x02, 0, 0, 0, 'n', 'o'};
    const Bytes ticketBytes{0x0A, 0, 0, 0, 0x02, 0, 0, 0, 0x5A, 0x5B};
    const Case cases[] = {
        {"close", test::encode(ControlMessage{ControlMessageType::Close}), {0x03, 0, 0, 0}},
        {"code alone", test::encode(ControlMessageType::ConnectRequest), {0x0D, 0, 0, 0}},
        {"pong",
         test::encode(TimedControlMessage{ControlMessageType::Pong, 1.5}),
         {0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"ticket request",
         test::encode(AuthTicketRequestMessage{ControlMessageType::AuthTicketRequest, true}),
         {0x0C, 0, 0, 0, 0x01}},
        {"result", test::encode(refused), resultBytes},
        {"ticket", test::encode(ticket), ticketBytes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;

    DataStream stream = test::streamOf(resultBytes);
    AuthResultMessage readResult;
    readResult.success = true;
    stream >> readResult;
    EXPECT_EQ(readResult.code, ControlMessageType::AuthResult);
    EXPECT_FALSE(readResult.success);
    EXPECT_EQ(readResult.reason, "no");

    DataStream ticketStream = test::streamOf(ticketBytes);
    AuthTicketMessage readTicket;
    ticketStream >> readTicket;
    EXPECT_EQ(readTicket.ticket, ticket.ticket);
}

} // namespace
