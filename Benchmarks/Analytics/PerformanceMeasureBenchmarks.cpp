// One million frames of mixed times through the frame-time measure, beside
// the same bin search and ring update written as a plain loop over std arrays.
#include "Runtime/PerformanceReporting/PerformanceReportingRenderingInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using VorlaEngine::Analytics::PerformanceReportingRenderingInfo;

namespace
{
    // Feeds one million generated frame times to the frame-time measure at a 60 fps target, and to
    // a plain histogram with a 120-bin search and a 7200-entry ring. Both benchmarks take their
    // input from MixedFrameTimes, whose fixed seed gives them identical times. Both build their
    // state anew inside the timed loop, so set-up is part of the result and no iteration inherits
    // another's histogram.
    const size_t kFrames = 1000000;

    // Mostly on target, some slow frames, an occasional stall, with jitter.
    std::vector<float> MixedFrameTimes()
    {
        std::vector<float> times(kFrames);
        uint32_t state = 12345u;
        for (size_t i = 0; i < kFrames; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits over 2^24 give a value from 0 up to, but not including, 1; a float
            // holds 24 bits exactly, so nothing rounds up to 1.
            const float jitter = static_cast<float>(state >> 8) / 16777216.0f;
            const uint32_t pick = state % 100u;
            // The bands are 16 to 17.5 ms, 20 to 50 ms and 80 to 480 ms, so even the first
            // straddles the 16.67 ms target.
            if (pick < 85)
                times[i] = 0.0160f + 0.0015f * jitter;
            else if (pick < 98)
                times[i] = 0.020f + 0.030f * jitter;
            else
                times[i] = 0.080f + 0.400f * jitter;
        }
        return times;
    }

    void BM_PerformanceMeasure_60fps(benchmark::State& state)
    {
        const std::vector<float> times = MixedFrameTimes();
        for (auto _ : state)
        {
            PerformanceReportingRenderingInfo info(60);
            for (float t : times)
                info.Measure(t, 1.0f, 120, 40);
            benchmark::DoNotOptimize(info.GetWorstDroppedFrames());
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    }
    BENCHMARK(BM_PerformanceMeasure_60fps)->Unit(benchmark::kMillisecond);

    // The anchor: the same histogram as plain std containers, with the same
    // weights, ring, copy and averages.
    void BM_StdHistogram_60fps(benchmark::State& state)
    {
        const std::vector<float> times = MixedFrameTimes();
        const uint32_t binRange[] = {30, 60, 70, 80, 90, 100, 110, 120};
        const float thresholds[] = {0.0005f, 0.001f, 0.002f, 0.004f, 0.008f, 0.016f, 0.032f, 0.064f};
        for (auto _ : state)
        {
            std::array<float, 120> edges{};
            edges[0] = 0.005f;
            for (uint32_t i = 0, j = 0; i < 118; ++i)
            {
                // The step widens at each index in binRange: 30 steps of 0.5 ms take the edge from
                // 5 to 20 ms, then 30 of 1 ms take it to 50 ms, and so on.
                if (i >= binRange[j])
                    ++j;
                edges[i + 1] = edges[i] + thresholds[j];
            }
            edges[119] = std::numeric_limits<float>::infinity();
            const float target = 1.0f / 60.0f;
            // Edges 23 and 24 are 16.5 and 17 ms, so the target of 16.67 ms falls in bin 24.
            const uint32_t targetBin = static_cast<uint32_t>(
                std::find_if(edges.begin(), edges.end(), [&](float e) { return e > target; }) - edges.begin());
            // Starts as if 7200 on-target frames had already passed, which is why the target's bin
            // starts at the same count.
            std::vector<uint32_t> ring(7200, targetBin);
            std::array<uint32_t, 120> bins{};
            std::array<uint32_t, 120> worst{};
            bins[targetBin] = 7200;
            uint32_t position = 0, dropped = 0, worstDropped = 0, counter = 0;
            float span = 0.0f, draws = 0.0f, batches = 0.0f;
            for (float t : times)
            {
                uint32_t k = 119;
                for (uint32_t b = 0; b < 120; ++b)
                {
                    if (edges[b] > t)
                    {
                        k = b;
                        break;
                    }
                }
                // Times below the target count as the target, so w is at least 1 and d never
                // negative. A 45 ms frame is 2.7 targets long: w is 2 and d is 1.
                const float tp = t > target ? t : target;
                ++counter;
                const uint32_t w = static_cast<uint32_t>(tp / target);
                const uint32_t d = static_cast<uint32_t>((tp - target) / target);
                const uint32_t next = (position + 1) % 7200;
                const uint32_t old = ring[next];
                // The first 119 frames take nothing out. From the 120th on the counter is put back
                // to 119 each time, so every later frame enters this branch.
                if (counter >= 120)
                {
                    if (old > targetBin)
                        dropped -= std::min(dropped, d);
                    // The counts are unsigned, so the subtraction is capped at what is left and
                    // cannot wrap round.
                    bins[old] -= std::min(bins[old], w);
                    --counter;
                }
                ring[position] = k;
                position = next;
                bins[k] += w;
                if (k > targetBin)
                    dropped += d;
                span += tp;
                // A new worst is kept only once a second of clamped frame time has built up since
                // the last one; until both conditions hold, span keeps growing.
                if (span >= 1.0f && dropped > worstDropped)
                {
                    span = 0.0f;
                    worstDropped = dropped;
                    worst = bins;
                }
                draws = draws * 0.9f + 120.0f * 0.10000002f;
                batches = batches * 0.9f + 40.0f * 0.10000002f;
            }
            benchmark::DoNotOptimize(worstDropped);
            benchmark::DoNotOptimize(worst.data());
            benchmark::DoNotOptimize(draws + batches);
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    }
    BENCHMARK(BM_StdHistogram_60fps)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
