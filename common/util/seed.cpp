#include "common/util/seed.h"

#include "common/data/datastream.h"
#include "common/util/hash.h"
#include "common/util/random.h"
#include "common/util/timer.h"

Seed::Seed() : value(ut::preciseTimeNs())
{
}

Seed::Seed(const std::string& text) : value(ut::cityHash64WithSeed(text, 0).value)
{
}

Seed::Seed(Random& random) : value(static_cast<int64_t>(random.next()))
{
}

int32_t Seed::toInt32() const
{
    const uint64_t bits = static_cast<uint64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(bits >> 32) ^ static_cast<uint32_t>(bits));
}

void Seed::serialize(IOutDataStream& out) const
{
    out.write(&value, sizeof value);
}

void Seed::deserialize(IInDataStream& in)
{
    in.read(&value, sizeof value);
}

namespace ut
{

std::string toString(const Seed& seed)
{
    return std::to_string(seed.value);
}

} // namespace ut
