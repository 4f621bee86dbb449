#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <variant>

class DataRow;
class IInDataStream;
class IOutDataStream;
class UserObject;
namespace ut
{
class Json;
}

// The one value type in which native code and scripts exchange data: an int,
// a uint, a double, a bool, a byte string or a pointer to a user object. The
// alternative index is fixed (other code switches on which()). There is no
// nil alternative: nil is a user object pointer that is null, and a default
// value is nil. The pointer does not own its object: copying or destroying a
// value copies or drops the pointer only (see clone).
class LuaValue
{
public:
    using Variant = std::variant<int32_t, uint32_t, double, bool, std::string, UserObject*>;
    enum Alternative
    {
        Int = 0,
        Uint = 1,
        Double = 2,
        Bool = 3,
        String = 4,
        Object = 5,
    };

    LuaValue() : data(static_cast<UserObject*>(nullptr)) {}
    LuaValue(int value) : data(int32_t(value)) {}
    LuaValue(unsigned int value) : data(uint32_t(value)) {}
    LuaValue(double value) : data(value) {}
    LuaValue(bool value) : data(value) {}
    LuaValue(const std::string& value) : data(value) {}
    LuaValue(std::string&& value) : data(std::move(value)) {}
    LuaValue(const char* value) : data(std::string(value)) {}
    // A null pointer gives nil.
    LuaValue(UserObject* object) : data(object) {}

    int which() const { return int(data.index()); }
    // The held alternative; std::bad_variant_access for another one.
    template <class T>
    const T& get() const
    {
        return std::get<T>(data);
    }
    // "int", "uint", "double", "bool", "string" or "object".
    const char* typeName() const;

    // Numbers, bools and strings compare across the numeric alternatives
    // (int -1 equals uint 4294967295, 1 equals 1.0 and true); strings and
    // objects compare only with their own alternative. A plain value is taken
    // as its matching alternative.
    bool operator==(const LuaValue& other) const;
    bool operator==(int value) const { return *this == LuaValue(value); }
    bool operator==(unsigned int value) const { return *this == LuaValue(value); }
    bool operator==(double value) const { return *this == LuaValue(value); }
    bool operator==(bool value) const { return *this == LuaValue(value); }
    bool operator==(const std::string& value) const { return *this == LuaValue(value); }
    bool operator==(const char* value) const { return *this == LuaValue(value); }
    bool operator==(UserObject* object) const { return *this == LuaValue(object); }
    // One total order that never throws, for keys of mixed alternatives:
    // numbers (int, uint and double by exact value, NaN last, equal values in
    // the order int, uint, double), then bools (false first), then strings
    // (bytewise), then objects (nil first, then by address). The order is not
    // the equality: 1, 1u, 1.0 and true are equal by == but distinct map keys.
    bool operator<(const LuaValue& other) const;

    // Conversions. Nil and objects throw std::runtime_error "tried converting
    // user data to ..." (toBool: nil false, objects true); strings parse with
    // std::stoi and std::stof and throw their errors.
    int toInt() const;
    float toFloat() const;
    // A string parses in single precision, widened.
    double toDouble() const;
    bool toBool() const;
    // Nil gives "nil"; a non-nil object throws.
    std::string toString() const;
    // Display text: as toString, but an object gives its script type name.
    std::string describe() const;

    // A copy in which a non-nil object is replaced by a new copy made by its
    // class's maker; the caller owns that copy.
    LuaValue clone() const;

    // The value in the row's columns prefix + "type" and one value column;
    // a user object stores only its tag. Table errors pass on.
    void writeColumns(const DataRow& row, const std::string& prefix) const;
    // Reads what writeColumns wrote; a missing or unreadable column gives its
    // type's default (logged), an object tag reads as nil and an unknown tag
    // leaves the value unchanged.
    void readColumns(const DataRow& row, const std::string& prefix);

private:
    Variant data;
};

// A LuaValue or a whole table: an ordered map from LuaValueEx keys to
// LuaValueEx values, nesting to any depth. A default value is a single nil.
class LuaValueEx
{
public:
    using Table = std::map<LuaValueEx, LuaValueEx>;

    LuaValueEx() = default;
    LuaValueEx(const LuaValue& value) : value(value) {}
    LuaValueEx(LuaValue&& value) : value(std::move(value)) {}
    LuaValueEx(const Table& table) : table(table), holdsTable(true) {}
    LuaValueEx(Table&& table) : table(std::move(table)), holdsTable(true) {}
    // Plain values become single values.
    LuaValueEx(int value) : value(value) {}
    LuaValueEx(unsigned int value) : value(value) {}
    LuaValueEx(double value) : value(value) {}
    LuaValueEx(bool value) : value(value) {}
    LuaValueEx(const std::string& value) : value(value) {}
    LuaValueEx(const char* value) : value(value) {}
    LuaValueEx(UserObject* object) : value(object) {}

    // 0 for a single value, 1 for a table.
    int which() const { return holdsTable ? 1 : 0; }
    // std::runtime_error "LuaValueEx holds a table, not a single value!" on a table.
    LuaValue getValue() const;
    // std::runtime_error "LuaValueEx holds a single value, not a table!" on a single value.
    const Table& getTable() const;
    Table& getTable();
    // "table", or the single value's type name.
    const char* typeName() const;

    // True for a single object value, nil included.
    bool isUserObject() const { return !holdsTable && value.which() == LuaValue::Object; }
    // The held object when its dynamic type is or derives from T; null for nil,
    // other objects and other alternatives. Throws on a table as getValue.
    template <class T>
    T* getUserObject() const
    {
        UserObject* object = heldObject();
        return object ? dynamic_cast<T*>(object) : nullptr;
    }

    // A single value before any table; single values by LuaValue's order;
    // tables entry by entry (key, then value), the shorter first on a tie.
    bool operator<(const LuaValueEx& other) const;

    // The LuaValue conversions of a single value; on a table they throw as getValue.
    int toInt() const;
    float toFloat() const;
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;
    std::string describe() const;
    // The printed form (operator<<) in a fresh string stream.
    std::string toPrintString() const;

    // A deep copy whose objects are new copies made by their makers; the
    // caller owns them and frees them with deleteUserObjects.
    LuaValueEx clone() const;
    // Deletes every non-nil object in the value and its nested tables (keys
    // too). The pointers stay: afterwards the value may only be destroyed.
    void deleteUserObjects();
    // In place and recursively: uuid objects become their text, vector
    // objects tables of "x", "y", "z", "w"; other objects (not deleted) become
    // nil, and table entries keyed by an object or nil are removed.
    void convertUserObjects();

private:
    UserObject* heldObject() const;

    LuaValue value;
    Table table;
    bool holdsTable = false;
};

// The printed form: numbers and bools in the stream's current format, strings
// in double quotes, objects by script type name, nil as "nil", tables as
// {[key, value] [key, value]}.
std::ostream& operator<<(std::ostream& out, const LuaValue& value);
std::ostream& operator<<(std::ostream& out, const LuaValueEx& value);

// The tagged byte form. Writing an object whose class is not Serializable
// throws std::runtime_error "type %s is not serializable" and writes nothing.
IOutDataStream& operator<<(IOutDataStream& out, const LuaValue& value);
IOutDataStream& operator<<(IOutDataStream& out, const LuaValueEx& value);
// Reading a table or object into a LuaValue throws std::runtime_error; an
// unknown tag reads nothing more and keeps the value. A failed read leaves the
// value unchanged. Objects read into a LuaValueEx are new, owned by the value's
// holder (deleteUserObjects). Tables nested deeper than 64 levels throw
// std::out_of_range.
IInDataStream& operator>>(IInDataStream& in, LuaValue& value);
IInDataStream& operator>>(IInDataStream& in, LuaValueEx& value);

// The JSON form. Tables whose keys are all numbers or digit strings become
// arrays (keys dropped), others objects; objects and nil become null. Keys
// that are tables or non-nil objects throw as LuaValueEx::toString.
ut::Json toJson(const LuaValueEx& value);
// Never fails: integers that fit 32 bits become int or uint, floats within
// the single-precision range pass through single precision, and what fits
// nothing becomes nil.
LuaValueEx fromJson(const ut::Json& json);
