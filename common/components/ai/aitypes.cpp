#include "common/components/ai/aitypes.h"

#include "common/data/datastream.h"

#include <ostream>
#include <sstream>

std::ostream& operator<<(std::ostream& out, AIStateType type)
{
    switch (type)
    {
    case AIStateType::None: return out << "None";
    case AIStateType::Idle: return out << "Idle";
    case AIStateType::Escort: return out << "Escort";
    case AIStateType::Aggressive: return out << "Aggressive";
    case AIStateType::LinearFly: return out << "Linear Fly";
    case AIStateType::Passive: return out << "Passive";
    case AIStateType::Guard: return out << "Guard";
    case AIStateType::Jump: return out << "Jump";
    case AIStateType::Fly: return out << "Fly";
    case AIStateType::Attack: return out << "Attack";
    case AIStateType::Follow: return out << "Follow";
    case AIStateType::Harvest: return out << "Harvest";
    case AIStateType::Boarding: return out << "Boarding";
    case AIStateType::PassiveTurning: return out << "Passive Turning";
    case AIStateType::RepairTarget: return out << "RepairTarget";
    case AIStateType::Repair: return out << "Repair";
    }
    return out;
}

std::string toString(AIStateType type)
{
    std::ostringstream text;
    text << type;
    return text.str();
}

void SquadOrders::serialize(IOutDataStream& out) const
{
    out << squadIndex << targetId << int32_t(orders) << uint32_t(error);
}

void SquadOrders::deserialize(IInDataStream& in)
{
    // Read whole before any field changes, so a short stream leaves the record as it was.
    int32_t index = 0;
    ut::uuid target;
    int32_t readOrders = 0;
    uint32_t readError = 0;
    in >> index >> target >> readOrders >> readError;
    squadIndex = index;
    targetId = target;
    orders = FighterOrders(readOrders);
    error = SquadOrderError(readError);
}
