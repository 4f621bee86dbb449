#pragma once

#include "common/data/datastream.h"
#include "common/net/networkmessage.h"
#include "common/util/diagnostics/log.h"
#include "platform/steam/steamnetworking.h"

#include <cstdint>
#include <string>

// Sends a connection control message (closing, session request, ping, the
// authentication ticket) to the peer directly as one reliable peer-to-peer
// packet on channel 0: a type-0 envelope without sequence number or parts
// whose body holds the payload, which begins with its control code. Nothing
// is queued or retried; a refused send, or one without a peer-to-peer
// service, logs one line naming only the peer, never the payload.
template <class Payload>
void rawSend(uint64_t peer, const Payload& payload)
{
    NetworkMessage message;
    message.body << payload;
    DataStream packet;
    packet << message;

    ISteamNetworking* networking = SteamNetworking();
    if (!networking ||
        !networking->SendP2PPacket(peer, packet.data(), uint32_t(packet.size()), k_EP2PSendReliable, 0))
        ut::out << "Client: raw send to " + std::to_string(peer) + " failed\n" << std::flush;
}
