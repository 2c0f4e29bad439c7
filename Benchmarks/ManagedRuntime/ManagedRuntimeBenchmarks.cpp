/*
 * Times object allocation, method invocation and string conversion in the managed runtime, with
 * plain C++ counterparts beside them. A native struct is described to the runtime by tables of
 * fields, methods and classes, which are registered the first time SampleClass runs. The
 * benchmarks that touch the runtime go through SampleClass before their timed loop, because it
 * also starts the runtime. The invocation rows share one helper and differ in the method name they
 * pass.
 */
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace
{
// The native layout of a managed object. The header must stay first, because BM_DirectCall casts
// the runtime's object pointer straight to Sample.
struct Sample
{
    DravikObject header;
    DravikObject* next;
    int32_t a;
    int32_t b;
};

// Returns the running total, not x + y: with a at 5 and x at 1 it returns 6, while y only reaches
// b.
int32_t SampleAdd(Sample* self, int32_t x, int32_t y)
{
    self->a += x;
    self->b += y;
    return self->a;
}

// The same two additions without a result, so the gap between the two invoke rows is the cost of
// returning a value.
void SampleAccumulate(Sample* self, int32_t x, int32_t y)
{
    self->a += x;
    self->b += y;
}

// The offsets follow the struct by themselves, but the names and type strings must be kept in step
// with it by hand.
const DravikFieldDefinition kFields[] = {
    {"next", "Bench.Sample", offsetof(Sample, next)},
    {"a", "System.Int32", offsetof(Sample, a)},
    {"b", "System.Int32", offsetof(Sample, b)},
};
// Parameter types form one comma-separated string that must agree with the C++ signature. The
// thunk template takes the function as a compile-time argument.
const DravikMethodDefinition kSampleMethods[] = {
    {"Add", "System.Int32", "System.Int32,System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&SampleAdd>},
    {"Accumulate", "System.Void", "System.Int32,System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&SampleAccumulate>},
};
const DravikClassDefinition kClasses[] = {
    {"Bench", "Sample", nullptr, kDravikClassPublic, sizeof(Sample), kFields, kSampleMethods},
};

DravikClass* SampleClass()
{
    // A static local is initialised once, even with several threads. Inside, the order matters:
    // the runtime starts, the image is registered, its classes are added, and only then can the
    // lookup find Sample.
    static DravikClass* k = [] {
        dravik_jit_init("DRAVIK Root Domain");
        DravikImage* image = dravik_image_register("Bench.dll");
        dravik_image_add_classes(image, kClasses);
        return dravik_class_from_name(image, "Bench", "Sample");
    }();
    return k;
}

void BM_AllocManagedObject(benchmark::State& state)
{
    DravikClass* k = SampleClass();
    for (auto _ : state)
        benchmark::DoNotOptimize(dravik_object_new(k));
}
BENCHMARK(BM_AllocManagedObject);

// The same size from the system allocator, freed at once.
void BM_Malloc(benchmark::State& state)
{
    // Asking the runtime for the size keeps both allocators on equal blocks, header included.
    size_t size = size_t(dravik_class_instance_size(SampleClass()));
    for (auto _ : state)
    {
        // DoNotOptimize makes the pointer escape; without it the compiler could drop the calloc
        // and free pair altogether.
        void* p = std::calloc(1, size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Malloc);

// A cached two-argument method of the sample class, through the uniform
// invoker with an exception slot.
void InvokeByName(benchmark::State& state, const char* methodName)
{
    DravikClass* k = SampleClass();
    // The 2 is the parameter count. The lookup stays outside the loop, so only the invocation is
    // timed.
    DravikMethod* method = dravik_class_get_method_from_name(k, methodName, 2);
    DravikObject* target = dravik_object_new(k);
    int32_t x = 1, y = 2;
    // Arguments are passed by address, one pointer per parameter, in declaration order.
    void* args[] = {&x, &y};
    for (auto _ : state)
    {
        // Cleared for each call, so an exception from one iteration is not carried into the next.
        DravikObject* exception = nullptr;
        benchmark::DoNotOptimize(dravik_runtime_invoke(method, target, args, &exception));
    }
}

void BM_InvokeByName(benchmark::State& state)
{
    InvokeByName(state, "Accumulate");
}
BENCHMARK(BM_InvokeByName);

// The same call with a boxed Int32 result.
void BM_InvokeByName_BoxedResult(benchmark::State& state)
{
    InvokeByName(state, "Add");
}
BENCHMARK(BM_InvokeByName_BoxedResult);

// Without noinline the call could vanish into the loop, leaving only the additions to time.
__attribute__((noinline)) void DirectAccumulate(Sample* self, int32_t x, int32_t y)
{
    SampleAccumulate(self, x, y);
    benchmark::ClobberMemory();
}

void BM_DirectCall(benchmark::State& state)
{
    auto* target = reinterpret_cast<Sample*>(dravik_object_new(SampleClass()));
    int32_t x = 1, y = 2;
    for (auto _ : state)
    {
        // Makes x opaque to the compiler, so it cannot treat the argument as the constant 1.
        benchmark::DoNotOptimize(x);
        DirectAccumulate(target, x, y);
    }
}
BENCHMARK(BM_DirectCall);
// A reading line as the meter plugin hands it over, into a managed string and
// back; beside it, the same bytes widened and narrowed by plain loops.
const char kReadingLine[] = "Velocity 5.25 m/s,Volume 182.4 m3/h,Temperature 25.0 C";

void BM_ManagedString_RoundTrip(benchmark::State& state)
{
    // Called for its side effect: the runtime must be running before a managed string is made.
    SampleClass();
    // Leaves out the terminating zero, which sizeof counts.
    const size_t n = sizeof(kReadingLine) - 1;
    for (auto _ : state)
    {
        DravikString* s = dravik_string_new_len(kReadingLine, n);
        benchmark::DoNotOptimize(dravik_string_equal_utf8(s, kReadingLine, n));
        std::string back = dravik_string_to_utf8(s);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_ManagedString_RoundTrip);

void BM_PlainLoops_StringRoundTrip(benchmark::State& state)
{
    const size_t n = sizeof(kReadingLine) - 1;
    for (auto _ : state)
    {
        std::u16string wide(n, u'\0');
        // Going through unsigned char keeps a byte of 0x80 or above from being sign-extended into
        // a code unit such as 0xFF80.
        for (size_t i = 0; i < n; ++i)
            wide[i] = char16_t(static_cast<unsigned char>(kReadingLine[i]));
        benchmark::DoNotOptimize(wide.data());
        bool equal = true;
        // The line is plain ASCII, so the direct cast gives the same code units as the widening
        // above.
        for (size_t i = 0; i < n; ++i)
            equal = equal && wide[i] == char16_t(kReadingLine[i]);
        benchmark::DoNotOptimize(equal);
        std::string back(n, '\0');
        for (size_t i = 0; i < n; ++i)
            back[i] = char(wide[i]);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_PlainLoops_StringRoundTrip);
} // namespace

BENCHMARK_MAIN();
