#pragma once

#include "common/data/datastream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class NetworkMessage;

// Puts messages that a peer sent in parts back together: collects the parts'
// bodies by seqnum and, once every part is there, reads the whole message
// from them. One per peer; used by one thread; no lock.
class PartialMessageProcessor
{
public:
    // Limits against peers that announce more than any real message needs.
    // Parts that exceed them are dropped (with a line in the log file).
    static constexpr uint32_t maxPartCount = 4096;
    static constexpr size_t maxPendingMessages = 16;
    static constexpr uint64_t maxPendingBytes = 512ull << 20;

    // A lower byte limit than maxPendingBytes serves tests.
    explicit PartialMessageProcessor(uint64_t byteLimit = maxPendingBytes) : byteLimit(byteLimit) {}

    // The message to hand on, or null while parts of it are missing or the
    // part was dropped. A whole message (partCount 0 or 1) comes back at once.
    // Takes the message's body. A joined message that cannot be read throws
    // the stream's error and its parts stay.
    std::shared_ptr<NetworkMessage> process(NetworkMessage& message);

    // Number of messages with parts still missing.
    size_t pendingMessages() const { return parts.size(); }
    // Sum of the bytes of the parts held.
    uint64_t pendingByteCount() const { return pendingBytes; }

private:
    void drop(std::map<int32_t, std::vector<DataStream>>::iterator entry);

    // Entry i holds the body of part i; an empty stream marks a missing part.
    std::map<int32_t, std::vector<DataStream>> parts;
    uint64_t byteLimit;
    uint64_t pendingBytes = 0;
};
