#include "common/entity/energyevents.h"

#include "common/data/datastream.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace cp::detail
{

namespace
{

void requireKind(uint8_t read, uint8_t expected)
{
    if (read != expected)
        throw std::runtime_error("energy payload of kind " + std::to_string(int(read)) + " where kind " +
                                 std::to_string(int(expected)) + " was expected");
}

} // namespace

void UpdateMessage::serialize(IOutDataStream& out) const
{
    out.requireWritable(9);
    out << kind << energy;
}

void UpdateMessage::deserialize(IInDataStream& in)
{
    in.requireRemaining(9);
    uint8_t readKind = 0;
    double readEnergy = 0.0;
    in >> readKind >> readEnergy;
    requireKind(readKind, Kind);
    kind = readKind;
    energy = readEnergy;
}

void SetPriorityMessage::serialize(IOutDataStream& out) const
{
    out.requireWritable(9);
    out << kind << componentType << priority;
}

void SetPriorityMessage::deserialize(IInDataStream& in)
{
    in.requireRemaining(9);
    uint8_t readKind = 0;
    int32_t readType = 0;
    int32_t readPriority = 0;
    in >> readKind >> readType >> readPriority;
    requireKind(readKind, Kind);
    kind = readKind;
    componentType = readType;
    priority = readPriority;
}

EnergyPayload readEnergyPayload(IInDataStream& in)
{
    in.requireRemaining(1);
    const uint8_t kind = static_cast<const uint8_t*>(std::as_const(in).data())[in.getReadPosition()];
    if (kind == UpdateMessage::Kind)
    {
        UpdateMessage message;
        message.deserialize(in);
        return message;
    }
    if (kind == SetPriorityMessage::Kind)
    {
        SetPriorityMessage message;
        message.deserialize(in);
        return message;
    }
    return std::monostate();
}

} // namespace cp::detail
