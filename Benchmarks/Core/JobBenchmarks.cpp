// The job system beside oneTBB on the same work: a compute-bound loop over
// 4M floats split across workers, and the round trip of one empty job.
#include <benchmark/benchmark.h>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    const int kElementCount = 4 * 1024 * 1024;

    // Enough arithmetic per element that memory bandwidth does not decide.
    void ComputeRange(float* data, size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; i++)
        {
            float v = data[i];
            for (int k = 0; k < 12; k++)
                v = v * 0.999f + 0.5f / (1.0f + v * v);
            data[i] = v;
        }
    }

    const int kMaxRanges = 128;

    struct ParallelForData
    {
        float* data;
        BlockRange ranges[kMaxRanges];
    };

    void ParallelForJob(void* userData, unsigned index)
    {
        ParallelForData* d = static_cast<ParallelForData*>(userData);
        const BlockRange& range = d->ranges[index];
        ComputeRange(d->data, range.startIndex, range.startIndex + range.rangeSize);
    }

    void EmptyJob(void*) {}
}

static void BM_SerialFor(benchmark::State& state)
{
    std::vector<float> data(kElementCount, 1.0f);
    for (auto _ : state)
    {
        ComputeRange(data.data(), 0, data.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElementCount);
}
BENCHMARK(BM_SerialFor)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
    void RunParallelFor(benchmark::State& state, bool balanced)
    {
        CreateJobQueue("Benchmark Jobs", "Worker Thread", int(state.range(0)));
        std::vector<float> data(kElementCount, 1.0f);
        ParallelForData job;
        job.data = data.data();
        int jobCount = balanced ? ConfigureBalancedBlockRanges(job.ranges, kElementCount, 4096, kMaxRanges)
                                : ConfigureBlockRangesWithMinIndicesPerJob(job.ranges, kElementCount, 4096);
        for (auto _ : state)
        {
            JobFence fence;
            ScheduleJobForEachInternal(fence, ParallelForJob, &job, jobCount, nullptr);
            CompleteFenceInternal(fence);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kElementCount);
        state.counters["jobs"] = jobCount;
        DestroyJobQueue();
    }
}

// The argument is the worker count; the waiting thread helps as well. The
// split made for ranges taken one after another by every thread.
static void BM_JobParallelFor(benchmark::State& state)
{
    RunParallelFor(state, true);
}
BENCHMARK(BM_JobParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The even split of up to 2 x workers + 2 ranges that most callers use.
static void BM_JobParallelFor_EvenRanges(benchmark::State& state)
{
    RunParallelFor(state, false);
}
BENCHMARK(BM_JobParallelFor_EvenRanges)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same number of threads: the workers and the calling thread.
static void BM_TbbParallelFor(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    std::vector<float> data(kElementCount, 1.0f);
    float* p = data.data();
    for (auto _ : state)
    {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, kElementCount),
                              [p](const tbb::blocked_range<size_t>& r) { ComputeRange(p, r.begin(), r.end()); });
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElementCount);
}
BENCHMARK(BM_TbbParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_JobFenceRoundTrip(benchmark::State& state)
{
    CreateJobQueue("Benchmark Jobs", "Worker Thread", int(state.range(0)));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobInternal(fence, EmptyJob, nullptr);
        CompleteFenceInternal(fence);
    }
    DestroyJobQueue();
}
BENCHMARK(BM_JobFenceRoundTrip)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

static void BM_TbbTaskRoundTrip(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    arena.execute([&] {
        tbb::task_group group;
        for (auto _ : state)
        {
            group.run([] {});
            group.wait();
        }
    });
}
BENCHMARK(BM_TbbTaskRoundTrip)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

namespace
{
    std::atomic<int> g_WakeBenchJobs{0};
    void CountingJob(void*, unsigned) { g_WakeBenchJobs.fetch_add(1, std::memory_order_relaxed); }
}

// A for-each of as many short jobs as there are workers, scheduled once the
// workers have gone to sleep, and waited for: the calling thread's time
// (CPU) is what the wake-ups cost it, the real time how soon they all ran.
static void BM_JobForEachOnSleepingWorkers(benchmark::State& state)
{
    int workers = int(state.range(0));
    CreateJobQueue("Benchmark Jobs", "Worker Thread", workers);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        JobFence fence;
        ScheduleJobForEachInternal(fence, CountingJob, nullptr, workers, nullptr);
        CompleteFenceInternal(fence);
    }
    DestroyJobQueue();
}
BENCHMARK(BM_JobForEachOnSleepingWorkers)->Arg(1)->Arg(4)->Arg(8)->Iterations(200)->Unit(benchmark::kMicrosecond);
