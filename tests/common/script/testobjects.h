#pragma once

#include "common/data/datastream.h"
#include "common/data/serializable.h"
#include "common/script/userobject.h"
#include "common/util/uuid.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace test
{

// Script-like classes registered with makers for the tests ("TestVec3",
// "TestIVec2", "TestUuid", "TestCounter", "TestPlain"), and one without a
// maker. Every class counts its live objects.
struct LiveCount
{
    static int live;
};

class Vec3Object : public UserObject, public glm::vec3, public LiveCount
{
public:
    Vec3Object() { ++live; }
    Vec3Object(float x, float y, float z) : glm::vec3(x, y, z) { ++live; }
    Vec3Object(const Vec3Object& other) : UserObject(other), glm::vec3(other) { ++live; }
    ~Vec3Object() override { --live; }
};

class IVec2Object : public UserObject, public glm::ivec2
{
public:
    IVec2Object() = default;
    IVec2Object(int x, int y) : glm::ivec2(x, y) {}
};

class UuidObject : public UserObject, public ut::uuid
{
public:
    UuidObject() = default;
    explicit UuidObject(const ut::uuid& id) : ut::uuid(id) {}
};

// Writes and reads its number as 32 bits.
class CounterObject : public UserObject, public Serializable, public LiveCount
{
public:
    CounterObject() { ++live; }
    explicit CounterObject(int number) : number(number) { ++live; }
    CounterObject(const CounterObject& other) : UserObject(other), Serializable(other), number(other.number) { ++live; }
    ~CounterObject() override { --live; }

    void serialize(IOutDataStream& out) const override { out << number; }
    void deserialize(IInDataStream& in) override { in >> number; }

    int number = 0;
};

class PlainObject : public UserObject
{
};

class UnregisteredObject : public UserObject
{
};

} // namespace test
