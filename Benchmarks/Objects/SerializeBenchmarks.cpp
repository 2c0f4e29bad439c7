// Streamed reads of plain arrays against memcpy of the same bytes, and the
// tolerant reader over many small objects.
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const size_t kFloatCount = 16 * 1024 * 1024; // 64 MiB

struct FloatArray
{
    dynamic_array<float> values;
    DECLARE_SERIALIZE(FloatArray)
};
// One template serves reading and writing alike: the transfer object passed in decides the
// direction.
template<class TransferFunction>
void FloatArray::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(values, "values");
}

struct SmallObject
{
    int32_t id = 0;
    float weight = 0;
    bool enabled = false;
    core::string name;
    dynamic_array<int32_t> links;
    DECLARE_SERIALIZE(SmallObject)
};
// The order of these calls is the layout of the stream. Writing, type tree generation and reading
// all go through this one function, which keeps them in agreement.
template<class TransferFunction>
void SmallObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(id, "id");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(enabled, "enabled");
    // Realigns the stream after the bool, before the name follows. It has to happen in reading and
    // writing alike, or the later fields would be looked up at shifted positions.
    transfer.Align();
    transfer.Transfer(name, "name");
    transfer.Transfer(links, "links");
}

// Serialises a value into a new byte array; both read benchmarks get their input from it. The
// parameter is not const because Transfer is the same function that fills an object when reading.
template<class T>
dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes, 64 * 1024);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(0).InitWrite(writer);
    value.Transfer(transfer);
    // The writer is cached, so writing must be completed before the bytes are handed back.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_StreamedReadFloatArray(benchmark::State& state)
{
    FloatArray source;
    source.values.resize_initialized(kFloatCount, 1.5f);
    dynamic_array<uint8_t> bytes = Write(source);
    MemoryCacheReader reader(bytes.data(), bytes.size(), 7168);
    // Kept outside the loop, so from the second iteration on the array being read into already has
    // its final size.
    FloatArray target;
    for (auto _ : state)
    {
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        // The cache is pointed at the whole byte range before the transfer and ended after it,
        // once per iteration.
        cache.InitRead(reader, 0, bytes.size());
        target.Transfer(transfer);
        cache.End();
        benchmark::DoNotOptimize(target.values.data());
    }
    // Counts the 67,108,864 bytes of floats and nothing else in the stream, the same figure as
    // BM_Memcpy, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFloatCount * sizeof(float));
}
BENCHMARK(BM_StreamedReadFloatArray)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<float> source(kFloatCount, 1.5f);
    // The vector constructor zeroes the target, so its pages have been written before timing
    // starts.
    std::vector<float> target(kFloatCount);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kFloatCount * sizeof(float));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFloatCount * sizeof(float));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Lays 10,000 objects end to end in one array, describes their layout once with a type tree, then
// reads them one by one into the same target.
void BM_SafeReadObject(benchmark::State& state)
{
    const size_t count = 10000;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    std::vector<size_t> starts;
    for (size_t i = 0; i < count; ++i)
    {
        SmallObject object;
        // Values vary with i: object 3 gets weight 1.5, enabled false and links 3 and 4.
        object.id = static_cast<int32_t>(i);
        object.weight = 0.5f * i;
        object.enabled = i % 2 == 0;
        object.name = "object";
        object.links.push_back(static_cast<int32_t>(i));
        object.links.push_back(static_cast<int32_t>(i + 1));
        dynamic_array<uint8_t> one = Write(object);
        // Taken before the append, so starts[i] is the first byte of object i.
        starts.push_back(bytes.size());
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    SmallObject sample;
    TypeTree tree;
    // The tree is generated from a default-constructed object through the same Transfer. Its root
    // is named "Base" of type "SmallObject", the pair that BeginTransfer asks for below.
    GenerateTypeTreeTransfer generate(tree, 0, &sample, sizeof(sample));
    generate.TransferWithTypeString(sample, "Base", "SmallObject", 0);
    MemoryCacheReader reader(bytes.data(), bytes.size(), 7168);
    SmallObject target;
    for (auto _ : state)
    {
        SafeBinaryRead transfer;
        for (size_t i = 0; i < count; ++i)
        {
            // An object ends where the next one starts, and the last at the end of the array. With
            // starts of 0 and 40, object 0 would be 40 bytes long.
            const size_t size = (i + 1 < count ? starts[i + 1] : bytes.size()) - starts[i];
            CachedReader& cache = transfer.Init(tree.Root(), starts[i], size, 0);
            cache.InitRead(reader, starts[i], size);
            ConversionFunction* converter;
            // Opens the root node, so that the fields transferred next are looked up beneath it;
            // EndTransfer closes it again for each object.
            transfer.BeginTransfer("Base", "SmallObject", &converter, true);
            target.Transfer(transfer);
            transfer.EndTransfer();
            cache.End();
        }
        benchmark::DoNotOptimize(target.id);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_SafeReadObject)->Unit(benchmark::kMillisecond);
} // namespace
