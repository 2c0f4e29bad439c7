/*
 * Times 4x4 matrix products over whole arrays, with the engine's routine and with Eigen, and the
 * engine's full inverse one matrix at a time. Both product cases draw their inputs from the same
 * two seeds, so they multiply identical data.
 */
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixVectorUnit.h"

#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <random>
#include <vector>

namespace
{
// Must stay a power of two: the inverse benchmark wraps its index with kMatrixCount - 1 as a mask.
constexpr int kMatrixCount = 1024;

std::vector<Matrix4x4f> RandomMatrices(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    std::vector<Matrix4x4f> m(kMatrixCount);
    for (Matrix4x4f& x : m)
        for (float& v : x.m_Data)
            v = d(rng);
    return m;
}

void BM_MatrixArray_MultiplyFused(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(1), b = RandomMatrices(2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        // Only the first element of each array is passed, so the matrices must lie back to back in
        // memory.
        MultiplyMatrixArray4x4_NEON(a[0].m_Data, b[0].m_Data, out[0].m_Data, kMatrixCount);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_MatrixArray_MultiplyFused);

// Anchor: Eigen's unfused single-precision product over the same data.
void BM_MatrixArray_MultiplyEigen(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(1), b = RandomMatrices(2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            Eigen::Map<Eigen::Matrix4f>(out[i].m_Data) = Eigen::Map<const Eigen::Matrix4f>(a[i].m_Data) * Eigen::Map<const Eigen::Matrix4f>(b[i].m_Data);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_MatrixArray_MultiplyEigen);

void BM_Matrix_InvertFull(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(3);
    Matrix4x4f out;
    int i = 0;
    for (auto _ : state)
    {
        // The mask takes index 1024 back to 0. One iteration is one inversion, whereas a product
        // iteration covers all 1024 matrices.
        benchmark::DoNotOptimize(InvertMatrix4x4_Full(a[i++ & (kMatrixCount - 1)], out));
        benchmark::DoNotOptimize(out.m_Data);
    }
}
BENCHMARK(BM_Matrix_InvertFull);
} // namespace
