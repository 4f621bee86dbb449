#pragma once

class IOutDataStream;
class IInDataStream;

// An object that can write itself to a byte stream and read itself back.
// Writer and reader agree field by field; the stream carries no type tags.
class Serializable
{
public:
    virtual ~Serializable() = default;

    // Writes the object's stream form; the object is not changed.
    virtual void serialize(IOutDataStream& out) const = 0;
    // Replaces the object's state by what it reads; a read beyond the end of
    // the stream throws std::out_of_range and leaves the object partly read.
    virtual void deserialize(IInDataStream& in) = 0;
};

// Writes exactly what the object's serialize writes, without length or framing.
inline IOutDataStream& operator<<(IOutDataStream& out, const Serializable& value)
{
    value.serialize(out);
    return out;
}

inline IInDataStream& operator>>(IInDataStream& in, Serializable& value)
{
    value.deserialize(in);
    return in;
}
