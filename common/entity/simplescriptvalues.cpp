#include "common/entity/simplescriptvalues.h"

#include "common/data/database.h"
#include "common/data/datatable.h"
#include "common/entity/scripts.h"
#include "common/util/uuid.h"

#include <stdexcept>

namespace cp
{

namespace
{

DataBase& databaseOf(const DataTable& table)
{
    if (!table.getDataBase())
        throw std::runtime_error("script values need the entity table's database");
    return *table.getDataBase();
}

} // namespace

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

void SimpleScriptValues::toDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex) const
{
    DataTable& own = *databaseOf(table).createTable(componentTableName(Type, entityIndex, "ScriptValues"));
    for (const auto& [name, value] : values)
    {
        DataRow row = own.newRow();
        row.set<std::string>("name", name);
        value.writeColumns(row, "");
    }
}

void SimpleScriptValues::fromDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex)
{
    DataTable& own = *databaseOf(table).getTable(componentTableName(Type, entityIndex, "ScriptValues"));
    for (DataRow row : own)
    {
        LuaValue value;
        value.readColumns(row, "");
        std::string name;
        row.get("name", name, "");
        if (!name.empty())
            values[name] = value;
    }
}

BaseComponent* SimpleScriptValues::clone() const
{
    return new SimpleScriptValues(*this);
}

} // namespace cp
