#pragma once

#include "common/data/datastream.h"
#include "common/data/serializable.h"

#include <cstdint>
#include <string>

// How a message must travel: the int32 second argument of every send.
// Transports that know only two ways treat every value but Critical as
// Unreliable.
struct DeliveryKind
{
    enum : int32_t
    {
        Unreliable = 0,
        // Must arrive, in order.
        Critical = 1,
        // Like Unreliable, but asks the peer-to-peer path to send at once.
        UnreliableNoDelay = 2,
    };
};

// The envelope in which every transport moves a message: a type, the sequence
// number and part numbers of a message sent in parts, and a body of bytes.
// Type 0 marks a control message whose body begins with an int32 control
// code. A copy has its own body; a moved-from message keeps an empty body.
class NetworkMessage : public Serializable
{
public:
    NetworkMessage() = default;
    explicit NetworkMessage(int32_t type) : type(type) {}
    NetworkMessage(const NetworkMessage&) = default;
    NetworkMessage& operator=(const NetworkMessage&) = default;
    NetworkMessage(NetworkMessage&&) noexcept = default;
    NetworkMessage& operator=(NetworkMessage&&) noexcept = default;
    ~NetworkMessage() override = default;

    // type, seqnum, the body nested (32-bit length and every byte, whatever
    // its positions), partIndex, partCount; all numbers 32 bits.
    void serialize(IOutDataStream& out) const override;
    // Reads that form; the body's positions end at 0. A stream that ends
    // early throws std::out_of_range.
    void deserialize(IInDataStream& in) override;

    // Serialised size in bytes: the body length plus getHeaderSize().
    uint32_t getSize() const;
    static uint32_t getHeaderSize() { return 20; }

    // "Type: <type>, Size: <body bytes>, Seqnum: <seqnum>" for log lines.
    std::string toString() const;

    // All four numbers and the body bytes equal; the body's positions do not count.
    bool operator==(const NetworkMessage& other) const;
    bool operator!=(const NetworkMessage& other) const { return !(*this == other); }

    int32_t type = 0;
    // Shared by all parts of one message sent in parts; 0 otherwise.
    int32_t seqnum = 0;
    DataStream body;
    int32_t partIndex = 0;
    int32_t partCount = 1;
};
