// Sampling 256 streamed curves as time moves forward between keys (the
// cursor reads no frame), beside the same cubics evaluated by a plain loop
// over per-curve records.
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Support/AnimationAssets.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Measures evaluating one cubic per curve, through the engine's streamed clip sampler and through
// a direct loop. Both sides draw the same polynomials from Coefficients and advance time by the
// same tiny step, so the figures compare per curve.
constexpr uint32_t kCurves = 256;

// One curve's segment: a to d run from the cubic term down to the constant, in time since the key.
struct Cubic
{
    float time, a, b, c, d;
};

std::vector<Cubic> Coefficients()
{
    std::vector<Cubic> keys;
    // Curve 10, for example, gets a = 0.01, b = -0.47, c = 0.98 and d = 0.
    for (uint32_t i = 0; i < kCurves; ++i)
        keys.push_back({0.0f, 0.001f * i, -0.5f + 0.01f * (i % 7), 1.0f - 0.002f * i, 0.25f * (i % 5)});
    return keys;
}

void BM_StreamedClipSample_256(benchmark::State& state)
{
    JorvelAllocator allocator(kMemAnimation);
    jorvel_test::ClipBuilder builder;
    builder.streamedCurves = kCurves;
    std::vector<jorvel_test::StreamedKey> first;
    uint32_t curve = 0;
    for (const Cubic& k : Coefficients())
        first.push_back({curve++, k.a, k.b, k.c, k.d});
    // The second frame lies a million seconds on, so steps of a millionth from 0.5 stay between
    // the two frames.
    builder.Frame(0.0f, first).Frame(1.0e6f, {{0, 0, 0, 0, 0}});
    const jorvel_test::ClipBlob blob = builder.Build();
    const jorvel::animation::StreamedClip& clip = blob.clip().m_StreamedClip;
    jorvel::animation::StreamedClipMemory memory;
    jorvel::animation::CreateStreamedClipMemory(clip, memory, allocator);
    std::vector<float> output(kCurves);
    float time = 0.5f;
    for (auto _ : state)
    {
        time += 1.0e-6f;
        jorvel::animation::SampleClip(clip, memory, time, output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    jorvel::animation::DestroyStreamedClipMemory(memory, allocator);
    // Counting curves rather than calls gives both benchmarks the same items-per-second unit.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_StreamedClipSample_256);

void BM_StdCubicLoop_256(benchmark::State& state)
{
    const std::vector<Cubic> keys = Coefficients();
    std::vector<float> output(kCurves);
    float time = 0.5f;
    for (auto _ : state)
    {
        time += 1.0e-6f;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const Cubic& k = keys[i];
            const float u = time - k.time;
            // Horner's form. Curve 0 at u = 0.5 gives ((0 - 0.5) * 0.5 + 1) * 0.5 + 0 = 0.375.
            output[i] = ((k.a * u + k.b) * u + k.c) * u + k.d;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_StdCubicLoop_256);
} // namespace
