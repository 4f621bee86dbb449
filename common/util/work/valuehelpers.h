#pragma once

#include <glm/vec3.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ut
{

// A value that may be absent: the value, then a flag byte that is set once the
// value holds something. No lock.
template <class T>
class Optional
{
public:
    Optional() = default;

    // Stores the value, then marks it present.
    void set(T newValue)
    {
        value = std::move(newValue);
        initialized = true;
    }

    bool isSet() const { return initialized; }

    // Throws std::runtime_error when no value was set; the optional is unchanged.
    T& get()
    {
        check();
        return value;
    }
    const T& get() const
    {
        check();
        return value;
    }

private:
    void check() const
    {
        if (!initialized)
            throw std::runtime_error("get(): Optional isn't initialized");
    }

    T value{};
    bool initialized = false;
};

// The object behind the pointer, made (value-initialised) on first use. When
// making it fails the pointer stays empty. The caller excludes two first calls
// on one pointer at once.
template <class T>
T& getOrCreate(std::shared_ptr<T>& pointer)
{
    if (!pointer)
        pointer = std::make_shared<T>();
    return *pointer;
}

// Euclidean distance, every step in single precision.
inline float distance(const glm::vec3& a, const glm::vec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace ut
