#pragma once

#include "common/entity/basecomponent.h"
#include "common/script/luavalue.h"

#include <map>
#include <string>

namespace cp
{

// Named values that scripts attach to an entity without a script component.
// They never travel to the clients, mark nothing for sync and tell nobody;
// they are saved in a table of their own beside the entity's row.
class SimpleScriptValues : public BaseComponent
{
public:
    static constexpr int Type = 17;
    static constexpr int Slot = 16;
    static_assert(Slot == TypeToSlot(Type));

    using Values = std::map<std::string, LuaValue>;

    explicit SimpleScriptValues(Entity* entity);

    bool hasValue(const std::string& name) const;
    // Nil when the name is not stored.
    LuaValue getValue(const std::string& name) const;
    // Stores a number, bool or string; nil removes the name; a non-nil object
    // is ignored and leaves the store as it was.
    void setValue(const std::string& name, const LuaValue& value);
    void setValues(const Values& values);
    // Takes the map over; the caller's map is left empty.
    void setValues(Values&& values);
    Values getValues() const { return values; }

    // The table "17_<entity index>_ScriptValues" in the database of the given
    // table: one row per value in name order, with "name" and the value's
    // columns. Writing fails when that table exists already, reading when it
    // is missing; reading skips rows without a name, a later row of a name wins.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    BaseComponent* clone() const override;

private:
    Values values;
};

} // namespace cp
