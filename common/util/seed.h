#pragma once

#include "common/data/serializable.h"

#include <cstdint>
#include <string>

class Random;

// A signed 64-bit seed for Random: the same seed gives the same generated world
// on the server, on every client and at every start. Stream form: its 8 bytes.
class Seed : public Serializable
{
public:
    // The nanoseconds since program start on the high-resolution clock.
    Seed();
    explicit Seed(int64_t value) : value(value) {}
    // CityHash64 of the text with seed 0; the empty text gives 0.
    explicit Seed(const std::string& text);
    // The engine's next raw output (one draw).
    explicit Seed(Random& random);

    // The high 32 bits xor the low 32 bits.
    int32_t toInt32() const;

    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;

    int64_t value = 0;
};

namespace ut
{

// The seed in signed decimal.
std::string toString(const Seed& seed);

} // namespace ut
