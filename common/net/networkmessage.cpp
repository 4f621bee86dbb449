#include "common/net/networkmessage.h"

void NetworkMessage::serialize(IOutDataStream& out) const
{
    out.requireWritable(uint64_t(getHeaderSize()) + body.size());
    out << type << seqnum << body << partIndex << partCount;
}

void NetworkMessage::deserialize(IInDataStream& in)
{
    in >> type >> seqnum >> body >> partIndex >> partCount;
}

uint32_t NetworkMessage::getSize() const
{
    return uint32_t(body.size()) + getHeaderSize();
}

std::string NetworkMessage::toString() const
{
    return "Type: " + std::to_string(type) + ", Size: " + std::to_string(body.size()) +
           ", Seqnum: " + std::to_string(seqnum);
}

bool NetworkMessage::operator==(const NetworkMessage& other) const
{
    return type == other.type && seqnum == other.seqnum && body == other.body && partIndex == other.partIndex &&
           partCount == other.partCount;
}
