#include "common/entity/simplescriptvalues.h"

#include "common/data/datatable.h"
#include "common/entity/scripts.h"
#include "common/util/uuid.h"

#include <stdexcept>

namespace cp
{


SimpleScriptValues::SimpleScriptValues(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

bool SimpleScriptValues::hasValue(const std::string& name) const
{
    return values.count(name) != 0;
}

LuaValue SimpleScriptValues::getValue(const std::string& name) const
{
    auto found = values.find(name);
    return found == values.end() ? LuaValue() : found->second;
}

void SimpleScriptValues::setValue(const std::string& name, const LuaValue& value)
{
    if (value.which() != LuaValue::Object)
        values[name] = value;
    else if (!value.get<UserObject*>())
        values.erase(name);
}

void SimpleScriptValues::setValues(const Values& replacement)
{
    values = replacement;
}

void SimpleScriptValues::setValues(Values&& replacement)
{
    values = std::move(replacement);
    replacement.clear();
}

BaseComponent* SimpleScriptValues::clone() const
{
    return new SimpleScriptValues(*this);
}

} // namespace cp
