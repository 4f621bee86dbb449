#pragma once

#include "common/data/serializable.h"

#include <cstdint>
#include <variant>

class DataStream;

namespace cp::detail
{

// The energy system's update payload: its stored energy. Kind byte 0.
class UpdateMessage : public Serializable
{
public:
    static constexpr uint8_t Kind = 0;

    explicit UpdateMessage(double energy = 0.0) : energy(energy) {}

    // 9 bytes: the kind, then the energy as a double.
    void serialize(IOutDataStream& out) const override;
    // Throws std::out_of_range for a short stream and std::runtime_error for
    // another kind; the record is then unchanged.
    void deserialize(IInDataStream& in) override;

    uint8_t kind = Kind;
    double energy = 0.0;
};

// The event that an energy consumer of the entity has a new priority. Kind byte 1.
class SetPriorityMessage : public Serializable
{
public:
    static constexpr uint8_t Kind = 1;
    // The energy system's own type number, the default before a read.
    static constexpr int32_t DefaultComponentType = 300;

    explicit SetPriorityMessage(int32_t componentType = DefaultComponentType, int32_t priority = 0)
        : componentType(componentType), priority(priority)
    {
    }

    // 9 bytes: the kind, the consumer's type number, the priority.
    void serialize(IOutDataStream& out) const override;
    // As UpdateMessage::deserialize.
    void deserialize(IInDataStream& in) override;

    uint8_t kind = Kind;
    int32_t componentType = DefaultComponentType;
    int32_t priority = 0;
};

// A payload of the energy system, told apart by its leading kind byte;
// monostate for a kind that is neither.
using EnergyPayload = std::variant<std::monostate, UpdateMessage, SetPriorityMessage>;

// Reads the payload at the read position. An unknown kind reads nothing and
// leaves the read position at the payload's start: the caller stops parsing
// that message. A short stream throws std::out_of_range.
EnergyPayload readEnergyPayload(IInDataStream& in);

} // namespace cp::detail
