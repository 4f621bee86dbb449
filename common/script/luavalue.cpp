#include "common/script/luavalue.h"

#include "common/script/basemaker.h"
#include "common/script/userobject.h"
#include "common/util/numbers.h"
#include "common/util/tostring.h"
#include "common/util/uuid.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace
{

const char* const tableNotValue = "LuaValueEx holds a table, not a single value!";
const char* const valueNotTable = "LuaValueEx holds a single value, not a table!";

[[noreturn]] void throwUserData(const char* target)
{
    throw std::runtime_error(std::string("tried converting user data to ") + target);
}

std::string formatInt(int32_t value)
{
    return std::to_string(value);
}

std::string formatUint(uint32_t value)
{
    return std::to_string(value);
}

// The numeric group of the equality: int, uint, double, bool.
bool isNumeric(int which)
{
    return which <= LuaValue::Bool;
}

double numericAsDouble(const LuaValue& value)
{
    switch (value.which())
    {
    case LuaValue::Int: return double(value.get<int32_t>());
    case LuaValue::Uint: return double(value.get<uint32_t>());
    case LuaValue::Double: return value.get<double>();
    default: return value.get<bool>() ? 1.0 : 0.0;
    }
}

uint32_t numericAsPattern(const LuaValue& value)
{
    switch (value.which())
    {
    case LuaValue::Int: return uint32_t(value.get<int32_t>());
    case LuaValue::Uint: return value.get<uint32_t>();
    default: return value.get<bool>() ? 1u : 0u;
    }
}

// Rank of an alternative's group in the order: numbers, bools, strings, objects.
int orderGroup(int which)
{
    switch (which)
    {
    case LuaValue::Int:
    case LuaValue::Uint:
    case LuaValue::Double: return 0;
    case LuaValue::Bool: return 1;
    case LuaValue::String: return 2;
    default: return 3;
    }
}

} // namespace

const char* LuaValue::typeName() const
{
    static const char* const names[] = {"int", "uint", "double", "bool", "string", "object"};
    return names[data.index()];
}

bool LuaValue::operator==(const LuaValue& other) const
{
    int left = which();
    int right = other.which();
    if (isNumeric(left) && isNumeric(right))
    {
        if (left == Double || right == Double)
            return numericAsDouble(*this) == numericAsDouble(other);
        if (left == Bool && right == Bool)
            return get<bool>() == other.get<bool>();
        return numericAsPattern(*this) == numericAsPattern(other);
    }
    if (left != right)
        return false;
    if (left == String)
        return get<std::string>() == other.get<std::string>();
    return get<UserObject*>() == other.get<UserObject*>();
}

bool LuaValue::operator<(const LuaValue& other) const
{
    const int left = which();
    const int right = other.which();
    if (orderGroup(left) != orderGroup(right))
        return orderGroup(left) < orderGroup(right);
    switch (left)
    {
    case Int:
    case Uint:
    case Double:
    {
        // Every int and uint is exact as a double. NaN goes after every number;
        // equal values order by alternative, so 1, 1u and 1.0 stay distinct keys.
        const double a = numericAsDouble(*this);
        const double b = numericAsDouble(other);
        if (std::isnan(a) || std::isnan(b))
            return !std::isnan(a);
        if (a != b)
            return a < b;
        return left < right;
    }
    case Bool: return !get<bool>() && other.get<bool>();
    case String: return get<std::string>() < other.get<std::string>();
    default:
    {
        const UserObject* a = get<UserObject*>();
        const UserObject* b = other.get<UserObject*>();
        if (!a || !b)
            return !a && b;
        return std::less<const UserObject*>()(a, b);
    }
    }
}

int LuaValue::toInt() const
{
    switch (which())
    {
    case Int: return get<int32_t>();
    case Uint: return int32_t(get<uint32_t>());
    case Double: return ut::saturatingCast<int32_t>(get<double>());
    case Bool: return get<bool>() ? 1 : 0;
    case String: return std::stoi(get<std::string>());
    default: throwUserData("int");
    }
}

float LuaValue::toFloat() const
{
    switch (which())
    {
    case Int: return float(get<int32_t>());
    case Uint: return float(get<uint32_t>());
    case Double: return float(get<double>());
    case Bool: return get<bool>() ? 1.0f : 0.0f;
    case String: return std::stof(get<std::string>());
    default: throwUserData("float");
    }
}

double LuaValue::toDouble() const
{
    switch (which())
    {
    case Int: return get<int32_t>();
    case Uint: return get<uint32_t>();
    case Double: return get<double>();
    case Bool: return get<bool>() ? 1.0 : 0.0;
    case String: return double(std::stof(get<std::string>()));
    default: throwUserData("double");
    }
}

bool LuaValue::toBool() const
{
    switch (which())
    {
    case Int: return get<int32_t>() != 0;
    case Uint: return get<uint32_t>() != 0;
    case Double: return get<double>() != 0.0;
    case Bool: return get<bool>();
    case String: return true;
    default: return get<UserObject*>() != nullptr;
    }
}

std::string LuaValue::toString() const
{
    switch (which())
    {
    case Int: return formatInt(get<int32_t>());
    case Uint: return formatUint(get<uint32_t>());
    case Double: return ut::toString(get<double>());
    case Bool: return get<bool>() ? "true" : "false";
    case String: return get<std::string>();
    default:
        if (get<UserObject*>())
            throwUserData("string");
        return "nil";
    }
}

std::string LuaValue::describe() const
{
    if (which() == Object && get<UserObject*>())
        return get<UserObject*>()->typeName();
    return toString();
}

LuaValue LuaValue::clone() const
{
    if (which() == Object && get<UserObject*>())
        return LuaValue(BaseMaker::copy(*get<UserObject*>()).release());
    return *this;
}

LuaValue LuaValueEx::getValue() const
{
    if (holdsTable)
        throw std::runtime_error(tableNotValue);
    return value;
}

const LuaValueEx::Table& LuaValueEx::getTable() const
{
    if (!holdsTable)
        throw std::runtime_error(valueNotTable);
    return table;
}

LuaValueEx::Table& LuaValueEx::getTable()
{
    if (!holdsTable)
        throw std::runtime_error(valueNotTable);
    return table;
}

const char* LuaValueEx::typeName() const
{
    return holdsTable ? "table" : value.typeName();
}

UserObject* LuaValueEx::heldObject() const
{
    if (holdsTable)
        throw std::runtime_error(tableNotValue);
    return value.which() == LuaValue::Object ? value.get<UserObject*>() : nullptr;
}

bool LuaValueEx::operator<(const LuaValueEx& other) const
{
    if (holdsTable != other.holdsTable)
        return !holdsTable;
    if (!holdsTable)
        return value < other.value;
    auto left = table.begin();
    auto right = other.table.begin();
    for (; left != table.end() && right != other.table.end(); ++left, ++right)
    {
        if (left->first < right->first)
            return true;
        if (right->first < left->first)
            return false;
        if (left->second < right->second)
            return true;
        if (right->second < left->second)
            return false;
    }
    return left == table.end() && right != other.table.end();
}

int LuaValueEx::toInt() const
{
    return getValue().toInt();
}

float LuaValueEx::toFloat() const
{
    return getValue().toFloat();
}

double LuaValueEx::toDouble() const
{
    return getValue().toDouble();
}

bool LuaValueEx::toBool() const
{
    return getValue().toBool();
}

std::string LuaValueEx::toString() const
{
    return getValue().toString();
}

std::string LuaValueEx::describe() const
{
    return getValue().describe();
}

std::string LuaValueEx::toPrintString() const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << *this;
    return out.str();
}

LuaValueEx LuaValueEx::clone() const
{
    if (!holdsTable)
        return LuaValueEx(value.clone());
    LuaValueEx copy{Table()};
    try
    {
        for (const auto& [key, entry] : table)
        {
            LuaValueEx keyCopy = key.clone();
            LuaValueEx entryCopy;
            try
            {
                entryCopy = entry.clone();
                copy.table.try_emplace(std::move(keyCopy), std::move(entryCopy));
            }
            catch (...)
            {
                keyCopy.deleteUserObjects();
                entryCopy.deleteUserObjects();
                throw;
            }
        }
    }
    catch (...)
    {
        // A class without a maker: free the copies made so far.
        copy.deleteUserObjects();
        throw;
    }
    return copy;
}

void LuaValueEx::deleteUserObjects()
{
    if (!holdsTable)
    {
        if (value.which() == LuaValue::Object)
            delete value.get<UserObject*>();
        return;
    }
    for (auto& [key, entry] : table)
    {
        // Keys are const inside the map; deleting their objects changes no order.
        const_cast<LuaValueEx&>(key).deleteUserObjects();
        entry.deleteUserObjects();
    }
}

namespace
{

template <class Vector, class Component>
std::optional<LuaValueEx::Table> vectorTable(const UserObject* object)
{
    auto vector = dynamic_cast<const Vector*>(object);
    if (!vector)
        return std::nullopt;
    static const char* const keys[] = {"x", "y", "z", "w"};
    LuaValueEx::Table result;
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        result.emplace(LuaValueEx(keys[i]), LuaValueEx(Component((*vector)[i])));
    return result;
}

std::optional<LuaValueEx::Table> plainVector(const UserObject* object)
{
    std::optional<LuaValueEx::Table> result;
    if ((result = vectorTable<glm::vec2, double>(object)) || (result = vectorTable<glm::vec3, double>(object)) ||
        (result = vectorTable<glm::vec4, double>(object)) || (result = vectorTable<glm::ivec2, int>(object)) ||
        (result = vectorTable<glm::ivec3, int>(object)) || (result = vectorTable<glm::ivec4, int>(object)) ||
        (result = vectorTable<glm::dvec2, double>(object)) || (result = vectorTable<glm::dvec3, double>(object)) ||
        (result = vectorTable<glm::dvec4, double>(object)))
        return result;
    return std::nullopt;
}

} // namespace

void LuaValueEx::convertUserObjects()
{
    if (!holdsTable)
    {
        if (value.which() != LuaValue::Object)
            return;
        const UserObject* object = value.get<UserObject*>();
        if (auto id = dynamic_cast<const ut::uuid*>(object))
            value = LuaValue(id->toString());
        else if (auto vector = plainVector(object))
            *this = LuaValueEx(std::move(*vector));
        else
            value = LuaValue();
        return;
    }
    for (auto entry = table.begin(); entry != table.end();)
    {
        if (entry->first.isUserObject())
        {
            entry = table.erase(entry);
            continue;
        }
        entry->second.convertUserObjects();
        ++entry;
    }
}

std::ostream& operator<<(std::ostream& out, const LuaValue& value)
{
    switch (value.which())
    {
    case LuaValue::Int: return out << value.get<int32_t>();
    case LuaValue::Uint: return out << value.get<uint32_t>();
    case LuaValue::Double: return out << value.get<double>();
    case LuaValue::Bool: return out << value.get<bool>();
    case LuaValue::String: return out << '"' << value.get<std::string>() << '"';
    default:
        if (UserObject* object = value.get<UserObject*>())
            return out << object->typeName();
        return out << "nil";
    }
}

std::ostream& operator<<(std::ostream& out, const LuaValueEx& value)
{
    if (value.which() == 0)
        return out << value.getValue();
    out << '{';
    bool first = true;
    for (const auto& [key, entry] : value.getTable())
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << '[' << key << ", " << entry << ']';
        if (!first)
            out << ' ';
        out << text.str();
        first = false;
    }
    return out << '}';
}
