#include "common/script/basemaker.h"

BaseMaker::BaseMaker(const std::string& luaName, const std::type_info& type)
{
    int32_t id = lua::nameHash(luaName);
    registry().emplace(id, this);
    typeNames().emplace(id, luaName);
    typeIds().emplace(type.hash_code(), id);
}

std::map<int32_t, const BaseMaker*>& BaseMaker::registry()
{
    static std::map<int32_t, const BaseMaker*> makers;
    return makers;
}

std::map<int32_t, std::string>& BaseMaker::typeNames()
{
    static std::map<int32_t, std::string> names;
    return names;
}

std::map<std::size_t, int32_t>& BaseMaker::typeIds()
{
    static std::map<std::size_t, int32_t> ids;
    return ids;
}

std::unique_ptr<UserObject> BaseMaker::create(int32_t typeId)
{
    return registry().at(typeId)->make();
}

std::unique_ptr<UserObject> BaseMaker::copy(const UserObject& object)
{
    return registry().at(object.typeId())->makeCopy(object);
}
