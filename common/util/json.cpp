#include "common/util/json.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace ut
{

namespace
{

using PoolAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
// A scalar held on the C heap, independent of any document.
using Scalar = rapidjson::GenericValue<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;

const char* const typeMismatch = "Queried type does not match!";
const char* const parseFailure = "Unable to parse json string.";

// Deeper text is refused before anything recurses over it.
const int maxDepth = 256;

// The float range test: the bounds are the doubles nearest to +-3.4028234e38.
const double floatLimit = 3.4028234e38;

} // namespace

namespace detail
{

// Interface of every node. Getters of another kind throw, predicates of
// another kind answer false.
class JsonInternalType
{
public:
    virtual ~JsonInternalType() = default;

    virtual int getInt() const { throw JsonException(typeMismatch); }
    virtual unsigned int getUint() const { throw JsonException(typeMismatch); }
    virtual int64_t getInt64() const { throw JsonException(typeMismatch); }
    virtual uint64_t getUint64() const { throw JsonException(typeMismatch); }
    virtual float getFloat() const { throw JsonException(typeMismatch); }
    virtual double getDouble() const { throw JsonException(typeMismatch); }
    virtual bool getBool() const { throw JsonException(typeMismatch); }
    virtual std::string getString() const { throw JsonException(typeMismatch); }
    virtual Json::Object& getObject() { throw JsonException(typeMismatch); }
    virtual const Json::Object& getObject() const { throw JsonException(typeMismatch); }
    virtual Json::Array& getArray() { throw JsonException(typeMismatch); }
    virtual const Json::Array& getArray() const { throw JsonException(typeMismatch); }
    virtual bool isObject() const { return false; }
    virtual bool isArray() const { return false; }
    virtual bool isInt() const { return false; }
    virtual bool isUint() const { return false; }
    virtual bool isInt64() const { return false; }
    virtual bool isUint64() const { return false; }
    virtual bool isFloat() const { return false; }
    virtual bool isDouble() const { return false; }
    virtual bool isBool() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isNull() const { return false; }
    virtual const Scalar& getRapidJsonValue() const { throw JsonException(typeMismatch); }
};

// A boolean, number or string, deep-copied onto the C heap.
class InternalType_Value : public JsonInternalType
{
public:
    explicit InternalType_Value(Scalar&& value) : value(std::move(value)) {}

    template <typename SourceAllocator>
    explicit InternalType_Value(const rapidjson::GenericValue<rapidjson::UTF8<char>, SourceAllocator>& source)
    {
        rapidjson::CrtAllocator allocator;
        // RapidJSON's own copy would keep referring to a constant string.
        if (source.IsString())
            value.SetString(source.GetString(), source.GetStringLength(), allocator);
        else
            value.CopyFrom(source, allocator);
    }

    int getInt() const override
    {
        if (!value.IsInt())
            throw JsonException(typeMismatch);
        return value.GetInt();
    }
    unsigned int getUint() const override
    {
        if (!value.IsUint())
            throw JsonException(typeMismatch);
        return value.GetUint();
    }
    int64_t getInt64() const override
    {
        if (!value.IsInt64())
            throw JsonException(typeMismatch);
        return value.GetInt64();
    }
    uint64_t getUint64() const override
    {
        if (!value.IsUint64())
            throw JsonException(typeMismatch);
        return value.GetUint64();
    }
    float getFloat() const override
    {
        if (!isFloat())
            throw JsonException(typeMismatch);
        return static_cast<float>(value.GetDouble());
    }
    double getDouble() const override
    {
        if (!value.IsDouble())
            throw JsonException(typeMismatch);
        return value.GetDouble();
    }
    bool getBool() const override
    {
        if (!value.IsBool())
            throw JsonException(typeMismatch);
        return value.GetBool();
    }
    std::string getString() const override
    {
        if (!value.IsString())
            throw JsonException(typeMismatch);
        return std::string(value.GetString(), value.GetStringLength());
    }
    bool isInt() const override { return value.IsInt(); }
    bool isUint() const override { return value.IsUint(); }
    bool isInt64() const override { return value.IsInt64(); }
    bool isUint64() const override { return value.IsUint64(); }
    bool isFloat() const override
    {
        if (!value.IsDouble())
            return false;
        const double d = value.GetDouble();
        return d >= -floatLimit && d <= floatLimit;
    }
    bool isDouble() const override { return value.IsDouble(); }
    bool isBool() const override { return value.IsBool(); }
    bool isString() const override { return value.IsString(); }
    const Scalar& getRapidJsonValue() const override { return value; }

private:
    Scalar value;
};

class InternalType_Array : public JsonInternalType
{
public:
    explicit InternalType_Array(Json::Array elements) : elements(std::move(elements)) {}

    Json::Array& getArray() override { return elements; }
    const Json::Array& getArray() const override { return elements; }
    bool isArray() const override { return true; }

private:
    Json::Array elements;
};

class InternalType_Object : public JsonInternalType
{
public:
    explicit InternalType_Object(Json::Object members) : members(std::move(members)) {}

    Json::Object& getObject() override { return members; }
    const Json::Object& getObject() const override { return members; }
    bool isObject() const override { return true; }

private:
    Json::Object members;
};

} // namespace detail

namespace
{

using detail::InternalType_Array;
using detail::InternalType_Object;
using detail::InternalType_Value;

// Tree of a RapidJSON value; `depth` is the nesting level of `value` (the
// root container is level 1), checked before each descent.
Json convert(const rapidjson::Value& value, int depth);

Json convertArray(const rapidjson::Value& value, int depth)
{
    Json::Array elements;
    elements.reserve(value.Size());
    for (const rapidjson::Value& element : value.GetArray())
        elements.push_back(convert(element, depth + 1));
    return Json(elements);
}

Json convertObject(const rapidjson::Value& value, int depth)
{
    Json::Object members;
    for (const auto& member : value.GetObject())
        members[std::string(member.name.GetString(), member.name.GetStringLength())] = convert(member.value, depth + 1);
    return Json(members);
}

Json convert(const rapidjson::Value& value, int depth)
{
    if (value.IsNull())
        return Json();
    if (value.IsArray() || value.IsObject())
    {
        if (depth > maxDepth)
            throw JsonException(parseFailure);
        return value.IsArray() ? convertArray(value, depth) : convertObject(value, depth);
    }
    return Json(value);
}

} // namespace

Json::Json(int value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(unsigned int value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(int64_t value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(uint64_t value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(float value) : node(std::make_shared<InternalType_Value>(Scalar(static_cast<double>(value))))
{
}

Json::Json(double value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(bool value) : node(std::make_shared<InternalType_Value>(Scalar(value)))
{
}

Json::Json(const std::string& value)
{
    rapidjson::CrtAllocator allocator;
    node = std::make_shared<InternalType_Value>(
        Scalar(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator));
}

Json::Json(const char* value)
{
    if (value)
        *this = Json(std::string(value));
}

Json::Json(const Array& elements) : node(std::make_shared<InternalType_Array>(elements))
{
}

Json::Json(const Object& members) : node(std::make_shared<InternalType_Object>(members))
{
}

Json::Json(const rapidjson::Value& value)
{
    if (value.IsArray() || value.IsObject())
        *this = convert(value, 1);
    else if (!value.IsNull())
        node = std::make_shared<InternalType_Value>(value);
}

Json Json::parse(const std::string& text)
{
    // The parser takes a NUL for the end of the text: bytes after one would go
    // unread, so a text holding one is refused whole.
    if (text.find('\0') != std::string::npos)
        throw JsonException(parseFailure);
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deep text cannot
    // exhaust the stack; the conversion then refuses it by depth. Numbers are
    // read at full precision, so every written double reads back the same.
    document.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag |
                   rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (document.HasParseError())
        throw JsonException(parseFailure);
    return Json(static_cast<const rapidjson::Value&>(document));
}

rapidjson::Value Json::toRapidJson(PoolAllocator& allocator) const
{
    if (!node || node->isNull())
        return rapidjson::Value();
    if (node->isArray())
    {
        const Array& elements = node->getArray();
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(static_cast<rapidjson::SizeType>(elements.size()), allocator);
        for (const Json& element : elements)
            array.PushBack(element.toRapidJson(allocator), allocator);
        return array;
    }
    if (node->isObject())
    {
        rapidjson::Value object(rapidjson::kObjectType);
        for (const auto& [key, member] : node->getObject())
        {
            rapidjson::Value name(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator);
            object.AddMember(name, member.toRapidJson(allocator), allocator);
        }
        return object;
    }
    const Scalar& scalar = node->getRapidJsonValue();
    // No JSON text stands for these; the writer would stop at them.
    if (scalar.IsDouble() && !std::isfinite(scalar.GetDouble()))
        return rapidjson::Value();
    return rapidjson::Value(scalar, allocator);
}

std::string Json::toString(bool pretty) const
{
    rapidjson::Document document;
    rapidjson::Value root = toRapidJson(document.GetAllocator());
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        root.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        root.Accept(writer);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

namespace
{

const detail::JsonInternalType& nodeOf(const std::shared_ptr<detail::JsonInternalType>& node)
{
    if (!node)
        throw JsonException(typeMismatch);
    return *node;
}

} // namespace

int Json::getInt() const
{
    return nodeOf(node).getInt();
}
unsigned int Json::getUint() const
{
    return nodeOf(node).getUint();
}
int64_t Json::getInt64() const
{
    return nodeOf(node).getInt64();
}
uint64_t Json::getUint64() const
{
    return nodeOf(node).getUint64();
}
float Json::getFloat() const
{
    return nodeOf(node).getFloat();
}
double Json::getDouble() const
{
    return nodeOf(node).getDouble();
}
bool Json::getBool() const
{
    return nodeOf(node).getBool();
}
std::string Json::getString() const
{
    return nodeOf(node).getString();
}
const Json::Object& Json::getObject() const
{
    return nodeOf(node).getObject();
}
const Json::Array& Json::getArray() const
{
    return nodeOf(node).getArray();
}

Json::Object& Json::getObject()
{
    if (!node)
        throw JsonException(typeMismatch);
    return node->getObject();
}

Json::Array& Json::getArray()
{
    if (!node)
        throw JsonException(typeMismatch);
    return node->getArray();
}

bool Json::isObject() const
{
    return node && node->isObject();
}
bool Json::isArray() const
{
    return node && node->isArray();
}
bool Json::isInt() const
{
    return node && node->isInt();
}
bool Json::isUint() const
{
    return node && node->isUint();
}
bool Json::isInt64() const
{
    return node && node->isInt64();
}
bool Json::isUint64() const
{
    return node && node->isUint64();
}
bool Json::isFloat() const
{
    return node && node->isFloat();
}
bool Json::isDouble() const
{
    return node && node->isDouble();
}
bool Json::isBool() const
{
    return node && node->isBool();
}
bool Json::isString() const
{
    return node && node->isString();
}
bool Json::isNull() const
{
    return !node || node->isNull();
}

} // namespace ut
