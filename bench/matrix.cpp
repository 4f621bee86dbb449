// The row-vector matrix product against glm's own product of the same storage.
#include "common/util/math/matrix.h"

#include <benchmark/benchmark.h>

namespace
{

Matrix sampleA()
{
    return translate(rotate(0.7f, glm::vec3(1, 2, 3)), glm::vec3(4, -5, 6));
}

Matrix sampleB()
{
    return rotate(translate(glm::vec3(-2, 0, 1)), 1.3f, glm::vec3(0, 1, 0));
}

void matrixProduct(benchmark::State& state)
{
    Matrix a = sampleA();
    const Matrix b = sampleB();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        Matrix c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(matrixProduct);

void glmProduct(benchmark::State& state)
{
    glm::mat4 a = sampleA();
    const glm::mat4 b = sampleB();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        glm::mat4 c = b * a;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(glmProduct);

void transformCoord(benchmark::State& state)
{
    const Matrix a = sampleA();
    glm::vec3 p(1, 2, 3);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(p);
        glm::vec3 q = a.transformCoord(p);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(transformCoord);

} // namespace
