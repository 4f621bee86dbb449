#include "common/entity/componenttype.h"

#include "common/util/work/format.h"

#include <ostream>
#include <stdexcept>

namespace
{

constexpr bool tableIsSortedWithValidSlots()
{
    for (std::size_t i = 0; i < componentTypeTable.size(); ++i)
    {
        const ComponentTypeInfo& info = componentTypeTable[i];
        if (info.slot < 0 || info.slot >= numComponentSlots)
            return false;
        if (i > 0 && componentTypeTable[i - 1].type >= info.type)
            return false;
    }
    return true;
}

// Two numbers share a slot only when each belongs to a different program.
constexpr bool slotsAreUniquePerProgram()
{
    for (const ComponentTypeInfo& a : componentTypeTable)
    {
        for (const ComponentTypeInfo& b : componentTypeTable)
        {
            if (a.type == b.type || a.slot != b.slot)
                continue;
            const bool oneClientOneServer = (a.creator == ComponentCreator::client && b.creator == ComponentCreator::server) ||
                                            (a.creator == ComponentCreator::server && b.creator == ComponentCreator::client);
            // The server's obsolete dropper keeps the slot of a client type.
            const bool obsoleteServerNumber = (a.type >= 20000 && a.type < 30000) || (b.type >= 20000 && b.type < 30000);
            if (!oneClientOneServer && !obsoleteServerNumber)
                return false;
        }
    }
    return true;
}

static_assert(tableIsSortedWithValidSlots());
static_assert(slotsAreUniquePerProgram());
static_assert(TypeToSlot(21000) == 39 && TypeToSlot(509) == 88 && TypeToSlot(510) == 78 && TypeToSlot(10502) == 102);

} // namespace

namespace detail
{

void throwSlotNotFound(int type)
{
    throw std::runtime_error(ut::format("TypeToSlot: Slot for type %i not found", type));
}

} // namespace detail

std::string TypeToName(int type)
{
    const ComponentTypeInfo* info = findComponentType(type);
    return info ? info->name : std::string();
}

namespace cp
{

std::ostream& operator<<(std::ostream& stream, Type type)
{
    return stream << TypeToName(static_cast<int>(type));
}

} // namespace cp
