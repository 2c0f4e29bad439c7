#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <vector>

// One shared structure per benchmark, used by every benchmark thread; the
// anchors are a mutex around a standard container.
namespace
{
AtomicStack* gStack;
AtomicQueue* gQueue;
std::mutex gMutex;
std::vector<AtomicNode*> gMutexStack;
std::deque<void*> gMutexQueue;
}

static void BM_AtomicStack_PushPop(benchmark::State& state)
{
    if (state.thread_index() == 0)
        gStack = CreateAtomicStack();
    // Each thread owns exactly one node outside the stack: it pushes that one
    // and keeps whichever it pops.
    static std::vector<AtomicNode> nodes(64);
    AtomicNode* mine = &nodes[state.thread_index()];
    for (auto _ : state)
    {
        gStack->Push(mine);
        while ((mine = gStack->Pop()) == nullptr)
        {
        }
        benchmark::DoNotOptimize(mine);
    }
    if (state.thread_index() == 0)
    {
        DestroyAtomicStack(gStack);
        gStack = nullptr;
    }
}
BENCHMARK(BM_AtomicStack_PushPop)->Threads(1)->Threads(4)->UseRealTime();

static void BM_MutexVector_PushPop(benchmark::State& state)
{
    AtomicNode node{};
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gMutexStack.push_back(&node);
        AtomicNode* n = gMutexStack.back();
        gMutexStack.pop_back();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MutexVector_PushPop)->Threads(1)->Threads(4)->UseRealTime();

static void BM_AtomicQueue_EnqueueDequeue(benchmark::State& state)
{
    if (state.thread_index() == 0)
        gQueue = CreateAtomicQueue(kMemThread);
    // The queue hands back some node per dequeue: keep enqueueing whatever came back.
    AtomicNode* mine = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    for (auto _ : state)
    {
        mine->data[0] = mine;
        gQueue->Enqueue(mine);
        AtomicNode* n;
        while ((n = gQueue->Dequeue()) == nullptr)
        {
        }
        mine = n;
        benchmark::DoNotOptimize(n->data[0]);
    }
    VORLA_FREE(kMemThread, mine);
    if (state.thread_index() == 0)
    {
        DestroyAtomicQueue(gQueue, kMemThread);
        gQueue = nullptr;
    }
}
BENCHMARK(BM_AtomicQueue_EnqueueDequeue)->Threads(1)->Threads(4)->UseRealTime();

static void BM_MutexDeque_EnqueueDequeue(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gMutexQueue.push_back(&value);
        void* v = gMutexQueue.front();
        gMutexQueue.pop_front();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_MutexDeque_EnqueueDequeue)->Threads(1)->Threads(4)->UseRealTime();
