// The stored forms of script values: the tagged byte form, the column form and JSON.
#include "common/script/luavalue.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/data/serializable.h"
#include "common/script/basemaker.h"
#include "common/script/userobject.h"
#include "common/util/json.h"
#include "common/util/work/format.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

// Tags of the byte form; their own numbers, not the alternative indices.
enum StreamTag : uint8_t
{
    TagInt = 0,
    TagUint = 1,
    TagDouble = 2,
    TagString = 3,
    TagNil = 4,
    TagTable = 5,
    TagObject = 6,
    TagBool = 7,
};

// Tags of the column form.
enum ColumnTag : char
{
    ColumnInt = 0,
    ColumnUint = 1,
    ColumnDouble = 2,
    ColumnString = 3,
    ColumnObject = 4,
    ColumnBool = 5,
};

// Tables from peers nest without bound; deeper ones are refused before they
// can exhaust the stack.
constexpr int maxTableDepth = 64;

void writeValue(IOutDataStream& out, const LuaValue& value)
{
    switch (value.which())
    {
    case LuaValue::Int: out << uint8_t(TagInt) << value.get<int32_t>(); return;
    case LuaValue::Uint: out << uint8_t(TagUint) << value.get<uint32_t>(); return;
    case LuaValue::Double: out << uint8_t(TagDouble) << value.get<double>(); return;
    case LuaValue::Bool: out << uint8_t(TagBool) << value.get<bool>(); return;
    case LuaValue::String: out << uint8_t(TagString) << value.get<std::string>(); return;
    default: break;
    }
    const UserObject* object = value.get<UserObject*>();
    if (!object)
    {
        out << uint8_t(TagNil);
        return;
    }
    auto serializable = dynamic_cast<const Serializable*>(object);
    if (!serializable)
        throw std::runtime_error(ut::format("type %s is not serializable", object->typeName()));
    out << uint8_t(TagObject) << object->typeId();
    serializable->serialize(out);
}

void writeValueEx(IOutDataStream& out, const LuaValueEx& value)
{
    if (value.which() == 0)
    {
        writeValue(out, value.getValue());
        return;
    }
    const auto& table = value.getTable();
    out << uint8_t(TagTable) << uint32_t(table.size());
    for (const auto& [key, entry] : table)
    {
        writeValueEx(out, key);
        writeValueEx(out, entry);
    }
}

// Reads the payload of a plain tag into result; false for a tag that is not plain.
bool readPlain(IInDataStream& in, uint8_t tag, LuaValue& result)
{
    switch (tag)
    {
    case TagInt:
    {
        int32_t number = 0;
        in >> number;
        result = LuaValue(int(number));
        return true;
    }
    case TagUint:
    {
        uint32_t number = 0;
        in >> number;
        result = LuaValue((unsigned int)number);
        return true;
    }
    case TagDouble:
    {
        double number = 0.0;
        in >> number;
        result = LuaValue(number);
        return true;
    }
    case TagString:
    {
        std::string text;
        in >> text;
        result = LuaValue(std::move(text));
        return true;
    }
    case TagNil: result = LuaValue(); return true;
    case TagBool:
    {
        bool flag = false;
        in >> flag;
        result = LuaValue(flag);
        return true;
    }
    default: return false;
    }
}

void readValueEx(IInDataStream& in, LuaValueEx& result, int depth);

// Reads the payload of the tag into result (a fresh nil); on a throw result
// holds what was read so far, objects included, for the caller to free.
void readTagged(IInDataStream& in, uint8_t tag, LuaValueEx& result, int depth)
{
    LuaValue plain;
    if (readPlain(in, tag, plain))
    {
        result = LuaValueEx(std::move(plain));
        return;
    }
    if (tag == TagTable)
    {
        if (depth >= maxTableDepth)
            throw std::out_of_range("script table nests deeper than 64 levels");
        uint32_t count = 0;
        in >> count;
        // Every entry takes at least two tag bytes.
        in.requireRemaining(uint64_t(count) * 2);
        result = LuaValueEx(LuaValueEx::Table());
        auto& table = result.getTable();
        for (uint32_t i = 0; i < count; ++i)
        {
            // Until the entry is in the table, its objects are ours to free.
            LuaValueEx key;
            LuaValueEx entry;
            bool stored = false;
            try
            {
                readValueEx(in, key, depth + 1);
                readValueEx(in, entry, depth + 1);
                // The first occurrence of a key wins.
                stored = table.try_emplace(std::move(key), std::move(entry)).second;
            }
            catch (...)
            {
                key.deleteUserObjects();
                entry.deleteUserObjects();
                throw;
            }
            if (!stored)
            {
                key.deleteUserObjects();
                entry.deleteUserObjects();
            }
        }
        return;
    }
    if (tag == TagObject)
    {
        int32_t typeId = 0;
        in >> typeId;
        std::unique_ptr<UserObject> object = BaseMaker::create(typeId);
        auto serializable = dynamic_cast<Serializable*>(object.get());
        if (!serializable)
            throw std::runtime_error(
                ut::format("type %s is not (de)serializable", BaseMaker::typeNames().at(typeId)));
        serializable->deserialize(in);
        result = LuaValueEx(LuaValue(object.release()));
    }
    // Unknown tags read nothing more and leave the nil.
}

void readValueEx(IInDataStream& in, LuaValueEx& result, int depth)
{
    uint8_t tag = 0;
    in >> tag;
    readTagged(in, tag, result, depth);
}

} // namespace

IOutDataStream& operator<<(IOutDataStream& out, const LuaValue& value)
{
    writeValue(out, value);
    return out;
}

IOutDataStream& operator<<(IOutDataStream& out, const LuaValueEx& value)
{
    if (value.which() == 0)
    {
        writeValue(out, value.getValue());
        return out;
    }
    // A table is written whole or not at all: an object that cannot write
    // itself deep inside must not leave half a table in the stream.
    DataStream whole;
    writeValueEx(whole, value);
    out.requireWritable(whole.size());
    out.write(whole.data(), unsigned(whole.size()));
    return out;
}

IInDataStream& operator>>(IInDataStream& in, LuaValue& value)
{
    uint8_t tag = 0;
    in >> tag;
    if (tag == TagTable || tag == TagObject)
        throw std::runtime_error("can't read a table or userdata into standard LuaValue");
    LuaValue result;
    if (readPlain(in, tag, result))
        value = std::move(result);
    return in;
}

IInDataStream& operator>>(IInDataStream& in, LuaValueEx& value)
{
    uint8_t tag = 0;
    in >> tag;
    if (tag > TagBool)
        return in;
    LuaValueEx result;
    try
    {
        readTagged(in, tag, result, 0);
    }
    catch (...)
    {
        result.deleteUserObjects();
        throw;
    }
    value = std::move(result);
    return in;
}

void LuaValue::writeColumns(const DataRow& row, const std::string& prefix) const
{
    const std::string base = prefix + "type";
    switch (which())
    {
    case Int:
        row.set<char>(base, ColumnInt);
        row.set<int>(base + "i", get<int32_t>());
        return;
    case Uint:
        row.set<char>(base, ColumnUint);
        row.set<unsigned int>(base + "ui", get<uint32_t>());
        return;
    case Double:
        row.set<char>(base, ColumnDouble);
        row.set<double>(base + "d", get<double>());
        return;
    case String:
        row.set<char>(base, ColumnString);
        row.set<std::string>(base + "s", get<std::string>());
        return;
    case Bool:
        row.set<char>(base, ColumnBool);
        row.set<bool>(base + "b", get<bool>());
        return;
    default: row.set<char>(base, ColumnObject); return;
    }
}

void LuaValue::readColumns(const DataRow& row, const std::string& prefix)
{
    // DataRow::get logs an unreadable column and gives the default.
    const std::string base = prefix + "type";
    switch (row.get<char>(base, ColumnInt))
    {
    case ColumnInt: data = int32_t(row.get<int>(base + "i", 0)); return;
    case ColumnUint: data = uint32_t(row.get<unsigned int>(base + "ui", 0u)); return;
    case ColumnDouble: data = row.get<double>(base + "d", 0.0); return;
    case ColumnString:
    {
        std::string text;
        row.get(base + "s", text, "");
        data = std::move(text);
        return;
    }
    case ColumnObject: data = static_cast<UserObject*>(nullptr); return;
    case ColumnBool: data = row.get<bool>(base + "b", false); return;
    default: return;
    }
}

namespace
{

bool isDigitText(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

ut::Json toJson(const LuaValueEx& value)
{
    if (value.which() == 0)
    {
        LuaValue single = value.getValue();
        switch (single.which())
        {
        case LuaValue::Int: return ut::Json(int(single.get<int32_t>()));
        case LuaValue::Uint: return ut::Json((unsigned int)single.get<uint32_t>());
        case LuaValue::Double: return ut::Json(single.get<double>());
        case LuaValue::Bool: return ut::Json(single.get<bool>());
        case LuaValue::String: return ut::Json(single.get<std::string>());
        default: return ut::Json();
        }
    }
    const auto& table = value.getTable();
    // Every key's text is taken first: it decides between array and object.
    std::vector<std::string> names;
    names.reserve(table.size());
    bool numeric = !table.empty();
    for (const auto& entry : table)
    {
        names.push_back(entry.first.toString());
        const int which = entry.first.getValue().which();
        if (which != LuaValue::Int && which != LuaValue::Uint && which != LuaValue::Double &&
            !isDigitText(names.back()))
            numeric = false;
    }
    if (numeric)
    {
        ut::Json::Array elements;
        elements.reserve(table.size());
        for (const auto& entry : table)
            elements.push_back(toJson(entry.second));
        return ut::Json(elements);
    }
    ut::Json::Object members;
    size_t i = 0;
    for (const auto& entry : table)
        members[names[i++]] = toJson(entry.second);
    return ut::Json(members);
}

LuaValueEx fromJson(const ut::Json& json)
{
    if (json.isObject())
    {
        LuaValueEx::Table table;
        for (const auto& [name, member] : json.getObject())
            table.emplace(LuaValueEx(name), fromJson(member));
        return LuaValueEx(std::move(table));
    }
    if (json.isArray())
    {
        LuaValueEx::Table table;
        int index = 1;
        for (const auto& element : json.getArray())
            table.emplace(LuaValueEx(index++), fromJson(element));
        return LuaValueEx(std::move(table));
    }
    if (json.isInt())
        return LuaValueEx(json.getInt());
    if (json.isUint())
        return LuaValueEx(json.getUint());
    if (json.isFloat())
        return LuaValueEx(double(json.getFloat()));
    if (json.isDouble())
        return LuaValueEx(json.getDouble());
    if (json.isString())
        return LuaValueEx(json.getString());
    if (json.isBool())
        return LuaValueEx(json.getBool());
    return LuaValueEx();
}
