#pragma once

#include "platform/steam/steamnetworking.h"

#include <cstdint>
#include <vector>

namespace test
{

// A peer-to-peer service that records every packet and answers as told.
struct RecordingNetworking : ISteamNetworking
{
    struct Packet
    {
        uint64_t peer;
        std::vector<uint8_t> bytes;
        EP2PSend type;
        int channel;
    };

    bool SendP2PPacket(uint64_t peer, const void* data, uint32_t size, EP2PSend type, int channel) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        packets.push_back({peer, std::vector<uint8_t>(bytes, bytes + size), type, channel});
        return accept;
    }

    std::vector<Packet> packets;
    bool accept = true;
};

} // namespace test
