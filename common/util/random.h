#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <random>
#include <vector>

class Seed;

// The engine of all game randomness: the standard 64-bit Mersenne Twister with
// fixed reductions to ints, floats and vectors. The number of engine outputs
// each getter consumes, and which component each output goes to, are fixed:
// worlds generated from a seed depend on them. Not synchronised: one engine,
// one thread. Not for secrets (predictable; use getrandom).
class Random
{
public:
    // Seeded with 5489, the engine's standard default seed.
    Random();
    explicit Random(const Seed& seed);

    // Reseeds in place; the old state is lost.
    void setSeed(const Seed& seed);

    // The raw 64-bit output; one draw.
    uint64_t next();

    // True when the output is even; one draw.
    bool getBool();
    // Between 0 and max inclusive, max may be negative; no draw for max 0.
    int getInt(int max);
    // Between a and b inclusive in either order; no draw when a == b.
    int getInt(int a, int b);

    // In [0, 0.999999] in steps of one millionth; one draw.
    float getFloat();
    float getFloat(float max);
    // Between the smaller and the larger bound; one draw even when they are equal.
    float getFloat(float a, float b);
    // True with the given probability: always false at <= 0, always true at >= 1.
    bool test(float probability);

    // Vectors draw once per component, the last component first.
    glm::vec3 getVector(float max);
    glm::vec3 getVector(const glm::vec3& max);
    glm::vec3 getVector(float a, float b);
    glm::vec3 getVector(const glm::vec3& a, const glm::vec3& b);
    glm::vec2 getVec2(float max);
    glm::vec2 getVec2(const glm::vec2& max);
    glm::vec2 getVec2(float a, float b);
    glm::vec2 getVec2(const glm::vec2& a, const glm::vec2& b);

    // A point of the cube [-1, 1)^3 normalised (not uniform on the sphere); the
    // zero vector when all three components are 0.
    glm::vec3 getDirection();
    glm::vec2 get2DDirection();

    // An index chosen with probability proportional to its weight; one draw.
    // Throws std::invalid_argument for no weights.
    int getValueOfDistribution(const std::vector<float>& weights);
    // Fills out with count weights around 1/count that add up to 1; variation in
    // [0, 1] (else std::invalid_argument, out untouched) widens their spread.
    void getDistribution(std::vector<float>& out, int count, float variation);

private:
    float fraction();

    std::mt19937_64 engine;
};

namespace ut
{

// The index that x in [0, 1) selects from the cumulative weights; the last index
// when rounding leaves x above them. Throws std::invalid_argument for no weights.
int distributionIndex(const std::vector<float>& weights, float x);

// The calling thread's own engine, seeded from the program clock on the
// thread's first call. Predictable: never for secrets.
Random& random();

} // namespace ut
