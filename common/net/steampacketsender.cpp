#include "common/net/steampacketsender.h"

#include "common/net/networkmessage.h"
#include "common/util/diagnostics/log.h"
#include "common/util/ratecounter.h"
#include "platform/steam/steamnetworking.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

// Packets up to this size may go unreliable; larger ones always go reliable.
constexpr uint32_t unreliableMaxSize = 1200;

// Bytes handed to the peer-to-peer service by all senders: 100 slots of 250 ms.
ut::RateCounter& steamSendCounter()
{
    static ut::RateCounter counter("NETWORK_STEAM_SEND", 250, 100);
    return counter;
}

EP2PSend sendTypeFor(uint32_t size, int kind)
{
    if (size > unreliableMaxSize)
        return k_EP2PSendReliable;
    switch (kind)
    {
    case DeliveryKind::Critical:
        return k_EP2PSendReliableWithBuffering;
    case DeliveryKind::UnreliableNoDelay:
        return k_EP2PSendUnreliableNoDelay;
    default:
        return k_EP2PSendUnreliable;
    }
}

} // namespace

SteamPacketSender::SteamPacketSender(ISteamNetworking* networking) : SteamPacketSender(networking, 0)
{
}

SteamPacketSender::SteamPacketSender(ISteamNetworking* networking, uint64_t peer) : networking(networking), peer(peer)
{
    steamSendCounter();
}

void SteamPacketSender::send(const NetworkMessage& message, int kind)
{
    if (message.getSize() > uint32_t(limit))
        return sendInParts(message, kind);

    DataStream packet;
    packet << message;
    const uint32_t size = uint32_t(packet.size());
    if (!networking || !networking->SendP2PPacket(peer, packet.data(), size, sendTypeFor(size, kind), 0))
        Log::instance().trace(TraceType::network)
            << "Failed to send packet of size " + std::to_string(size) + ", type: " + std::to_string(message.type) + "\n"
            << std::flush;
    steamSendCounter().add(size);
}

void SteamPacketSender::sendInParts(const NetworkMessage& message, int kind)
{
    DataStream whole;
    whole << message;
    std::vector<DataStream> pieces;
    // A message that fits one part needs no parts.
    if (!whole.split(pieces, size_t(limit) - NetworkMessage::getHeaderSize()))
        return send(message, kind);

    ++partSequence;
    const int32_t partCount = int32_t(pieces.size());
    for (int32_t i = 0; i < partCount; ++i)
    {
        NetworkMessage part(message.type);
        part.seqnum = partSequence;
        part.partIndex = i;
        part.partCount = partCount;
        part.body = std::move(pieces[size_t(i)]);
        send(part, kind);
    }
}
