#pragma once

#include "common/data/datastream.h"

#include <cstdint>
#include <string>

// The code at the start of the body of every type-0 NetworkMessage. Codes 1 to
// 10 are those of the TCP/UDP control protocol; the peer-to-peer path uses 3,
// 4 and 5 and gives 10 to 13 its own meanings (10 is a shutdown request in a
// bare packet but the authentication ticket on the peer-to-peer path).
enum class ControlMessageType : int32_t
{
    UdpPort = 1,
    TimedOut = 2,
    Close = 3,
    Ping = 4,
    Pong = 5,
    Poll = 6,
    Bundle = 7,
    PollReply = 8,
    TcpOnly = 9,
    Shutdown = 10,
    AuthTicket = 10,
    AuthResult = 11,
    AuthTicketRequest = 12,
    ConnectRequest = 13,
};

// A control message that is its code alone (Close, ConnectRequest, ...).
struct ControlMessage
{
    ControlMessageType code = ControlMessageType::Close;
};

// Ping and Pong: the code and a clock time in seconds.
struct TimedControlMessage
{
    ControlMessageType code = ControlMessageType::Ping;
    double time = 0;
};

// The server's answer to ConnectRequest: whether it checks the client's
// authentication ticket.
struct AuthTicketRequestMessage
{
    ControlMessageType code = ControlMessageType::AuthTicketRequest;
    bool authenticationRequired = false;
};

// Whether the authentication succeeded and, when it did not, why.
struct AuthResultMessage
{
    ControlMessageType code = ControlMessageType::AuthResult;
    bool success = false;
    std::string reason;
};

// The client's authentication session ticket, empty when none was asked for.
// A secret: never write it to a log.
struct AuthTicketMessage
{
    ControlMessageType code = ControlMessageType::AuthTicket;
    DataStream ticket;
};

// Each record is its fields in order, the code as an int32 first.
IOutDataStream& operator<<(IOutDataStream& out, ControlMessageType code);
IInDataStream& operator>>(IInDataStream& in, ControlMessageType& code);
IOutDataStream& operator<<(IOutDataStream& out, const ControlMessage& message);
IInDataStream& operator>>(IInDataStream& in, ControlMessage& message);
IOutDataStream& operator<<(IOutDataStream& out, const TimedControlMessage& message);
IInDataStream& operator>>(IInDataStream& in, TimedControlMessage& message);
IOutDataStream& operator<<(IOutDataStream& out, const AuthTicketRequestMessage& message);
IInDataStream& operator>>(IInDataStream& in, AuthTicketRequestMessage& message);
IOutDataStream& operator<<(IOutDataStream& out, const AuthResultMessage& message);
IInDataStream& operator>>(IInDataStream& in, AuthResultMessage& message);
IOutDataStream& operator<<(IOutDataStream& out, const AuthTicketMessage& message);
IInDataStream& operator>>(IInDataStream& in, AuthTicketMessage& message);

