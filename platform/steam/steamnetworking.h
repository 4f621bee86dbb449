#pragma once

#include <cstdint>

// How the peer-to-peer layer delivers one packet.
enum EP2PSend : int
{
    k_EP2PSendUnreliable = 0,
    k_EP2PSendUnreliableNoDelay = 1,
    k_EP2PSendReliable = 2,
    k_EP2PSendReliableWithBuffering = 3,
};

// The peer-to-peer packet service through which the programs reach peers by
// their 64-bit Steam ID. The program installs the provider it has; code that
// sends asks SteamNetworking() and copes with none.
class ISteamNetworking
{
public:
    virtual ~ISteamNetworking() = default;

    // Hands size bytes to the service as one packet for the peer on the
    // channel; false when the service refuses it. The bytes are copied.
    virtual bool SendP2PPacket(uint64_t peer, const void* data, uint32_t size, EP2PSend type, int channel) = 0;
};

// The installed provider, or null while there is no connection to the service.
// Any thread.
ISteamNetworking* SteamNetworking();
// Installs the provider (null removes it) and returns the previous one. The
// caller keeps ownership and removes it before destroying it.
ISteamNetworking* setSteamNetworking(ISteamNetworking* networking);
