#include "common/util/random.h"

#include "common/util/seed.h"
#include "common/util/work/threadlocal.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{

// The common reduction of one output to [0, 0.999999].
float toFraction(uint64_t output)
{
    const uint32_t u = static_cast<uint32_t>(output);
    return static_cast<float>(u % 1000000u) / 1000000.0f;
}

// lo + (u mod (hi - lo + 1)), all unsigned, so no bounds can overflow. Bounds
// spanning all 2^32 values take the low 32 bits whole.
int reduce(uint64_t output, int lo, int hi)
{
    const uint32_t u = static_cast<uint32_t>(output);
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    const uint32_t offset = span == 0 ? u : u % span;
    return static_cast<int>(static_cast<uint32_t>(lo) + offset);
}

float between(float r, float a, float b)
{
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    return r * std::abs(hi - lo) + lo;
}

// One draw per component, the last component first.
template <class Vector, class Draw>
Vector drawComponents(Draw draw)
{
    Vector v;
    for (glm::length_t i = Vector::length(); i-- > 0;)
        v[i] = draw(i);
    return v;
}

} // namespace

Random::Random() = default;

Random::Random(const Seed& seed) : engine(static_cast<uint64_t>(seed.value))
{
}

void Random::setSeed(const Seed& seed)
{
    engine.seed(static_cast<uint64_t>(seed.value));
}

uint64_t Random::next()
{
    return engine();
}

float Random::fraction()
{
    return toFraction(engine());
}

bool Random::getBool()
{
    return (engine() & 1u) == 0;
}

int Random::getInt(int max)
{
    if (max == 0)
        return 0;
    return reduce(engine(), std::min(0, max), std::max(0, max));
}

int Random::getInt(int a, int b)
{
    if (a == b)
        return a;
    return reduce(engine(), std::min(a, b), std::max(a, b));
}

float Random::getFloat()
{
    return fraction();
}

float Random::getFloat(float max)
{
    return fraction() * max;
}

float Random::getFloat(float a, float b)
{
    return between(fraction(), a, b);
}

bool Random::test(float probability)
{
    return probability > fraction();
}

glm::vec3 Random::getVector(float max)
{
    return getVector(glm::vec3(max));
}

glm::vec3 Random::getVector(const glm::vec3& max)
{
    return drawComponents<glm::vec3>([&](glm::length_t i) { return fraction() * max[i]; });
}

glm::vec3 Random::getVector(float a, float b)
{
    return getVector(glm::vec3(a), glm::vec3(b));
}

glm::vec3 Random::getVector(const glm::vec3& a, const glm::vec3& b)
{
    return drawComponents<glm::vec3>([&](glm::length_t i) { return between(fraction(), a[i], b[i]); });
}

glm::vec2 Random::getVec2(float max)
{
    return getVec2(glm::vec2(max));
}

glm::vec2 Random::getVec2(const glm::vec2& max)
{
    return drawComponents<glm::vec2>([&](glm::length_t i) { return fraction() * max[i]; });
}

glm::vec2 Random::getVec2(float a, float b)
{
    return getVec2(glm::vec2(a), glm::vec2(b));
}

glm::vec2 Random::getVec2(const glm::vec2& a, const glm::vec2& b)
{
    return drawComponents<glm::vec2>([&](glm::length_t i) { return between(fraction(), a[i], b[i]); });
}

glm::vec3 Random::getDirection()
{
    glm::vec3 v;
    float r = fraction();
    v.z = (r + r) - 1.0f;
    r = fraction();
    v.y = (r + r) - 1.0f;
    r = fraction();
    v.x = (r + r) - 1.0f;
    const float squared = (v.x * v.x + v.y * v.y) + v.z * v.z;
    if (squared == 0.0f)
        return glm::vec3(0.0f);
    const float length = std::sqrt(squared);
    return glm::vec3(v.x / length, v.y / length, v.z / length);
}

glm::vec2 Random::get2DDirection()
{
    glm::vec2 v;
    float r = fraction();
    v.y = (r + r) - 1.0f;
    r = fraction();
    v.x = (r + r) - 1.0f;
    const float squared = v.x * v.x + v.y * v.y;
    if (squared == 0.0f)
        return glm::vec2(0.0f);
    const float length = std::sqrt(squared);
    return glm::vec2(v.x / length, v.y / length);
}

int Random::getValueOfDistribution(const std::vector<float>& weights)
{
    const float x = fraction() + 0.0f;
    return ut::distributionIndex(weights, x);
}

void Random::getDistribution(std::vector<float>& out, int count, float variation)
{
    if (variation < 0.0f)
        throw std::invalid_argument("a variation < 0.0f is not allowed");
    if (variation > 1.0f)
        throw std::invalid_argument("a variation > 1.0f is not allowed");

    out.clear();
    const float a = variation * 0.5f + 0.5f;
    const float b = 0.5f - variation * 0.5f;
    const float lo = std::min(a, b);
    const float span = std::abs(std::max(a, b) - lo);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float v = fraction() * span + lo;
        out.push_back(v);
        sum += v;
    }
    if (count <= 0)
        return;
    // At full variation every draw may come out 0; equal weights then, not NaN.
    if (sum == 0.0f)
    {
        for (float& v : out)
            v = 1.0f / static_cast<float>(count);
        return;
    }
    for (float& v : out)
        v /= sum;
}

namespace ut
{

int distributionIndex(const std::vector<float>& weights, float x)
{
    if (weights.empty())
        throw std::invalid_argument("Distribution must not be empty");
    float sum = 0.0f;
    for (float w : weights)
        sum += w;
    float running = 0.0f;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        running = weights[i] / sum + running;
        if (x < running)
            return static_cast<int>(i);
    }
    return static_cast<int>(weights.size() - 1);
}

Random& random()
{
    static ThreadLocalInitializer<Random> storage([] { return std::make_shared<Random>(Seed()); });
    thread_local Random* cached = nullptr;
    return *storage.getOrInitialize(cached).get();
}

} // namespace ut
