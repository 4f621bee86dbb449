#include "common/net/controlmessage.h"

IOutDataStream& operator<<(IOutDataStream& out, ControlMessageType code)
{
    return out << int32_t(code);
}

IInDataStream& operator>>(IInDataStream& in, ControlMessageType& code)
{
    int32_t value = 0;
    in >> value;
    code = ControlMessageType(value);
    return in;
}

IOutDataStream& operator<<(IOutDataStream& out, const ControlMessage& message)
{
    return out << message.code;
}

IInDataStream& operator>>(IInDataStream& in, ControlMessage& message)
{
    return in >> message.code;
}

IOutDataStream& operator<<(IOutDataStream& out, const TimedControlMessage& message)
{
    return out << message.code << message.time;
}

IInDataStream& operator>>(IInDataStream& in, TimedControlMessage& message)
{
    return in >> message.code >> message.time;
}

IOutDataStream& operator<<(IOutDataStream& out, const AuthTicketRequestMessage& message)
{
    return out << message.code << message.authenticationRequired;
}

IInDataStream& operator>>(IInDataStream& in, AuthTicketRequestMessage& message)
{
    return in >> message.code >> message.authenticationRequired;
}

IOutDataStream& operator<<(IOutDataStream& out, const AuthResultMessage& message)
{
    return out << message.code << message.success << message.reason;
}

IInDataStream& operator>>(IInDataStream& in, AuthResultMessage& message)
{
    return in >> message.code >> message.success >> message.reason;
}

IOutDataStream& operator<<(IOutDataStream& out, const AuthTicketMessage& message)
{
    return out << message.code << message.ticket;
}

IInDataStream& operator>>(IInDataStream& in, AuthTicketMessage& message)
{
    return in >> message.code >> message.ticket;
}
