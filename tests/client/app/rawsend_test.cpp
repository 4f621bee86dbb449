#include "client/app/rawsend.h"

#include "common/net/controlmessage.h"
#include "tests/common/data/streambytes.h"
#include "tests/common/net/recordingnetworking.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

namespace
{

using test::Bytes;

class RawSend : public ::testing::Test
{
protected:
    void SetUp() override { previous = setSteamNetworking(&networking); }
    void TearDown() override { setSteamNetworking(previous); }

    test::RecordingNetworking networking;
    ISteamNetworking* previous = nullptr;
};

constexpr uint64_t server = 90071992547409927ull;

TEST_F(RawSend, SendsEachControlPayloadAsOneReliablePacket)
{
    const Bytes close{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    rawSend(server, int32_t(ControlMessageType::Close));
    rawSend(server, ControlMessage{ControlMessageType::Close});
    rawSend(server, TimedControlMessage{ControlMessageType::Ping, 1.5});

    ASSERT_EQ(networking.packets.size(), 3u);
    for (const auto& packet : networking.packets)
    {
        EXPECT_EQ(packet.peer, server);
        EXPECT_EQ(packet.type, k_EP2PSendReliable);
        EXPECT_EQ(packet.channel, 0);
    }
    EXPECT_EQ(networking.packets[0].bytes, close);
    EXPECT_EQ(networking.packets[1].bytes, close);
    const Bytes ping{0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(networking.packets[2].bytes, ping);
}

TEST_F(RawSend, TheTicketTravelsNestedAfterItsCode)
{
    AuthTicketMessage ticket;
    ticket.ticket = test::streamOf({0x11, 0x22, 0x33});
    rawSend(server, ticket);

    ASSERT_EQ(networking.packets.size(), 1u);
    DataStream packet = test::streamOf(networking.packets[0].bytes);
    NetworkMessage message;
    packet >> message;
    EXPECT_EQ(message.type, 0);
    EXPECT_EQ(test::bytesOf(message.body), (Bytes{10, 0, 0, 0, 3, 0, 0, 0, 0x11, 0x22, 0x33}));
}

TEST_F(RawSend, ARefusedSendLogsOneLineNamingOnlyThePeer)
{
    networking.accept = false;
    test::LogCapture info(test::LogCapture::info);
    AuthTicketMessage ticket;
    ticket.ticket = test::streamOf({'S', 'E', 'C', 'R', 'E', 'T'});
    rawSend(server, ticket);

    EXPECT_EQ(networking.packets.size(), 1u);
    EXPECT_EQ(info.text(), "Client: raw send to 90071992547409927 failed\n");
}

TEST_F(RawSend, WithoutAServiceNothingIsSentAndTheFailureIsLogged)
{
    setSteamNetworking(nullptr);
    test::LogCapture info(test::LogCapture::info);
    rawSend(18446744073709551615ull, ControlMessage{ControlMessageType::ConnectRequest});
    EXPECT_TRUE(networking.packets.empty());
    EXPECT_EQ(info.text(), "Client: raw send to 18446744073709551615 failed\n");
}

} // namespace
