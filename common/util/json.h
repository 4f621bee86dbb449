#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ut
{

namespace detail
{
class JsonInternalType;
}

// A value read from or built for JSON that does not have the type asked for,
// or JSON text that cannot be read.
class JsonException : public std::exception
{
public:
    explicit JsonException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// A JSON value: a handle to a tree of nodes. The empty handle is null.
// Copies share the node; a node lives while any handle refers to it. Nodes
// are never changed once built, so a tree may be read by several threads.
// Numbers keep every integer kind their value fits (Int, Uint, Int64,
// Uint64) or are doubles; getters never convert between kinds.
class Json
{
public:
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json>;

    Json() = default;
    Json(int value);
    Json(unsigned int value);
    Json(int64_t value);
    Json(uint64_t value);
    // Stored as the widened double.
    Json(float value);
    Json(double value);
    Json(bool value);
    Json(const std::string& value);
    // A string (without this, a literal would turn into a bool).
    Json(const char* value);
    // Shares the element handles with the given vector.
    Json(const Array& elements);
    // Shares the member handles with the given map.
    Json(const Object& members);
    // The tree the value describes; JsonException for nesting deeper than 256.
    explicit Json(const rapidjson::GenericValue<rapidjson::UTF8<char>,
                                                rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>>& value);

    // Reads one JSON value that takes the whole text (standard JSON only; a
    // UTF-8 byte-order mark is skipped); numbers read back exactly what
    // toString wrote. JsonException "Unable to parse json string." on any
    // error, also for nesting deeper than 256 levels.
    static Json parse(const std::string& text);

    // Compact text, or indented by four spaces. A NaN or infinite number is
    // written as null.
    std::string toString(bool pretty = false) const;
    // An equal RapidJSON value whose storage comes from the allocator.
    rapidjson::GenericValue<rapidjson::UTF8<char>, rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>>
    toRapidJson(rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator) const;

    // Each getter throws JsonException "Queried type does not match!" when
    // the value is not of that kind (null included).
    int getInt() const;
    unsigned int getUint() const;
    int64_t getInt64() const;
    uint64_t getUint64() const;
    // A double within the float range, rounded to the nearest float.
    float getFloat() const;
    double getDouble() const;
    bool getBool() const;
    std::string getString() const;
    const Object& getObject() const;
    Object& getObject();
    const Array& getArray() const;
    Array& getArray();

    bool isObject() const;
    bool isArray() const;
    bool isInt() const;
    bool isUint() const;
    bool isInt64() const;
    bool isUint64() const;
    bool isFloat() const;
    bool isDouble() const;
    bool isBool() const;
    bool isString() const;
    bool isNull() const;

private:
    std::shared_ptr<detail::JsonInternalType> node;
};

} // namespace ut
