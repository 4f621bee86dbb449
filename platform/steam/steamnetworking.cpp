#include "platform/steam/steamnetworking.h"

#include <atomic>

namespace
{
std::atomic<ISteamNetworking*> installedNetworking{nullptr};
} // namespace

ISteamNetworking* SteamNetworking()
{
    return installedNetworking.load();
}

ISteamNetworking* setSteamNetworking(ISteamNetworking* networking)
{
    return installedNetworking.exchange(networking);
}
