/*
 * Times three kinds of container work: growing an array one element at a time, filling a hash map
 * and looking every key up again, and appending short pieces to a string. Each engine container
 * runs beside a standard one, and the maps beside Abseil's as well. A container is created and
 * destroyed inside each timed iteration with no capacity reserved, so growth, allocation and
 * release are part of the result. All the map cases read the same key list, which is built before
 * their timing starts.
 */
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Long enough (some milliseconds) to repeat within a few percent.
constexpr int kPushCount = 1 << 20;
// One item in the map results is one key, covering both its insert and its later find.
constexpr size_t kKeyCount = 1000000;
constexpr int kAppendCount = 10000;

const std::vector<uint32_t>& Keys()
{
    // Built on the first call and then shared, so each map sees the same keys in the same order.
    static const std::vector<uint32_t> keys = [] {
        std::vector<uint32_t> k(kKeyCount);
        // The seed is fixed and the standard defines this generator's output, so the keys are the
        // same in every run. They are not made unique: a million draws from 2^32 values give
        // roughly a hundred repeats.
        std::mt19937 rng(12345);
        for (uint32_t& x : k)
            x = rng();
        return k;
    }();
    return keys;
}

void BM_DynamicArray_PushBack(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<int> a(kMemDynamicArray);
        for (int i = 0; i < kPushCount; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * kPushCount);
}
BENCHMARK(BM_DynamicArray_PushBack)->Unit(benchmark::kMillisecond);

void BM_StdVector_PushBack(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<int> a;
        for (int i = 0; i < kPushCount; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * kPushCount);
}
BENCHMARK(BM_StdVector_PushBack)->Unit(benchmark::kMillisecond);

// The same growth over the same allocator as the engine's array: what is left
// is the two containers' own code, whatever state the C library's heap is in.
void BM_StdVector_PushBack_EngineAllocator(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<int, stl_allocator<int, kMemDynamicArrayId, alignof(int)>> a;
        for (int i = 0; i < kPushCount; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * kPushCount);
}
BENCHMARK(BM_StdVector_PushBack_EngineAllocator)->Unit(benchmark::kMillisecond);

void BM_HashMap_InsertFind(benchmark::State& state)
{
    const std::vector<uint32_t>& keys = Keys();
    for (auto _ : state)
    {
        core::hash_map<uint32_t, uint32_t> map(kMemTempAlloc);
        for (uint32_t k : keys)
            map.insert(k, k);
        // The sum makes every lookup count, and its unsigned overflow simply wraps. The result of
        // find is used unchecked because every key was inserted above.
        uint32_t sum = 0;
        for (uint32_t k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_HashMap_InsertFind)->Unit(benchmark::kMillisecond);

// The standard and Abseil maps share the interface the loop needs.
template<class Map>
void InsertFind(benchmark::State& state)
{
    const std::vector<uint32_t>& keys = Keys();
    for (auto _ : state)
    {
        Map map;
        // A repeated key leaves the first entry in place, which holds the same value anyway, so
        // the sum does not depend on how a map treats repeats.
        for (uint32_t k : keys)
            map.emplace(k, k);
        uint32_t sum = 0;
        for (uint32_t k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

void BM_StdUnorderedMap_InsertFind(benchmark::State& state) { InsertFind<std::unordered_map<uint32_t, uint32_t>>(state); }
BENCHMARK(BM_StdUnorderedMap_InsertFind)->Unit(benchmark::kMillisecond);

void BM_FlatHashMap_InsertFind(benchmark::State& state) { InsertFind<absl::flat_hash_map<uint32_t, uint32_t>>(state); }
BENCHMARK(BM_FlatHashMap_InsertFind)->Unit(benchmark::kMillisecond);

// Short pieces of varying length, as when text is assembled from parts.
const char* const kPieces[] = {"a", "word ", "m_Name", ", ", "a longer piece of text\n"};

void BM_String_Append(benchmark::State& state)
{
    for (auto _ : state)
    {
        core::string s(kMemTempAlloc);
        // The five pieces have 1, 5, 6, 2 and 23 characters, 37 a round; 10000 appends make 2000
        // rounds and a string of 74000 characters.
        for (int i = 0; i < kAppendCount; ++i)
            s.append(kPieces[i % 5]);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_String_Append);

void BM_StdString_Append(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string s;
        // Takes the pieces in the same order as the engine's string, so both grow to the same
        // text.
        for (int i = 0; i < kAppendCount; ++i)
            s.append(kPieces[i % 5]);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_StdString_Append);
}
