#include "common/script/userobject.h"

#include "common/script/basemaker.h"

#include <typeinfo>

namespace lua
{

int32_t nameHash(const std::string& name)
{
    uint32_t hash = 5381;
    for (char c : name)
    {
        // Each byte counts as a signed 8-bit value, sign-extended.
        uint32_t byte = uint32_t(int32_t(static_cast<signed char>(c)));
        hash = hash ^ ((hash << 5) ^ byte);
    }
    return int32_t(hash);
}

} // namespace lua

int32_t UserObject::typeId() const
{
    return BaseMaker::typeIds().at(typeid(*this).hash_code());
}

std::string UserObject::typeName() const
{
    return BaseMaker::typeNames().at(typeId());
}
