#pragma once

#include <cstdint>

class ISteamNetworking;
class NetworkMessage;

// The sending half of one peer-to-peer link: sends each message as one packet
// on channel 0, or in parts when its serialised form exceeds `limit` bytes.
// Counts every packet's bytes in the program's "NETWORK_STEAM_SEND" counter.
// Used by one thread at a time; no lock.
class SteamPacketSender
{
public:
    // Peer 0 until setSteamId.
    explicit SteamPacketSender(ISteamNetworking* networking);
    SteamPacketSender(ISteamNetworking* networking, uint64_t peer);

    void setSteamId(uint64_t newPeer) { peer = newPeer; }
    uint64_t getSteamId() const { return peer; }

    // Sends the message with a DeliveryKind. Packets above 1200 bytes always go
    // reliable; smaller ones as the kind asks. A refused packet is written to
    // the network trace and lost; nothing is retried.
    void send(const NetworkMessage& message, int kind);
    // Sends the serialised message as parts of at most limit bytes each, all
    // with the next partSequence as seqnum.
    void sendInParts(const NetworkMessage& message, int kind);

    // The largest serialised size that goes as one packet.
    const int32_t limit = 1000000;

private:
    ISteamNetworking* networking;
    uint64_t peer = 0;
    // The seqnum given to the parts of the last message sent in parts.
    int32_t partSequence = 0;
};
