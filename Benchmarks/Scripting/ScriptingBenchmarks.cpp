// Prepared invocations through the scripting bridge beside a direct call of
// the same function, and managed allocation beside malloc of the same size.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>

namespace
{
// The managed header comes first so that an object pointer from the runtime can be cast straight
// to Counter, with the fields at the offsets given in kFields.
struct Counter
{
    DravikObject header;
    int32_t total;
    int32_t calls;
};

__attribute__((noinline)) int32_t CounterAdd(Counter* self, int32_t x, int32_t y)
{
    self->total += x + y;
    return ++self->calls;
}

// Does the work of CounterAdd without a result, so its invocation has nothing to box. Staying out
// of line keeps the direct row a real call instead of code merged into its loop.
__attribute__((noinline)) void CounterAccumulate(Counter* self, int32_t x, int32_t y)
{
    self->total += x + y;
    ++self->calls;
}

const DravikFieldDefinition kFields[] = {
    {"total", "System.Int32", offsetof(Counter, total)},
    {"calls", "System.Int32", offsetof(Counter, calls)},
};
// The rows find these by name and a parameter count of 2, so a changed signature here needs the
// same change in the lookups and in the AddInt calls.
const DravikMethodDefinition kMethods[] = {
    {"Add", "System.Int32", "System.Int32,System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&CounterAdd>},
    {"Accumulate", "System.Void", "System.Int32,System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&CounterAccumulate>},
};
const DravikClassDefinition kClasses[] = {
    {"ScriptingBench", "Counter", nullptr, kDravikClassPublic, sizeof(Counter), kFields, kMethods},
};

ScriptingClassPtr CounterClass()
{
    // The static runs this once, in whichever row asks first, so a run filtered to one row works
    // as well. The order matters: runtime, then image, then its classes, then the lookup.
    static ScriptingClassPtr k = [] {
        const char* argv[] = {"vorla_scripting_benchmarks"};
        InitializeDravikFromMain("Managed", "Managed", 1, argv);
        DravikImage* image = dravik_image_register("ScriptingBench.dll");
        dravik_image_add_classes(image, kClasses);
        return scripting_class_from_name(image, "ScriptingBench", "Counter");
    }();
    return k;
}

// Cached method, two arguments, result dropped (no box).
void BM_InvokeByName(benchmark::State& state)
{
    ScriptingClassPtr k = CounterClass();
    ScriptingObjectPtr target = scripting_object_new(k);
    ScriptingMethodPtr method = scripting_class_get_method_from_name(k, "Accumulate", 2);
    int32_t i = 0;
    for (auto _ : state)
    {
        // Built anew for each call, so filling in the arguments is timed along with the call. They
        // are added in parameter order, x = i and then y = 1.
        ScriptingInvocation invocation(target, method);
        invocation.AddInt(i);
        invocation.AddInt(1);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke<void>(&exception);
        ++i;
    }
    benchmark::DoNotOptimize(reinterpret_cast<Counter*>(target)->total);
}
BENCHMARK(BM_InvokeByName);

// As above with the int result read back from its box.
void BM_InvokeByName_IntResult(benchmark::State& state)
{
    ScriptingClassPtr k = CounterClass();
    ScriptingObjectPtr target = scripting_object_new(k);
    ScriptingMethodPtr method = scripting_class_get_method_from_name(k, "Add", 2);
    int32_t i = 0;
    for (auto _ : state)
    {
        ScriptingInvocation invocation(target, method);
        invocation.AddInt(i++);
        invocation.AddInt(1);
        ScriptingExceptionPtr exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke<int>(&exception));
    }
}
BENCHMARK(BM_InvokeByName_IntResult);

void BM_DirectCall(benchmark::State& state)
{
    Counter* target = reinterpret_cast<Counter*>(scripting_object_new(CounterClass()));
    int32_t i = 0;
    for (auto _ : state)
        CounterAccumulate(target, i++, 1);
    benchmark::DoNotOptimize(target->total);
}
BENCHMARK(BM_DirectCall);

void BM_AllocManagedObject(benchmark::State& state)
{
    ScriptingClassPtr k = CounterClass();
    for (auto _ : state)
        benchmark::DoNotOptimize(scripting_object_new(k));
}
BENCHMARK(BM_AllocManagedObject);

// The same size, zero-filled as managed objects are, freed at once.
void BM_Malloc(benchmark::State& state)
{
    const size_t size = (size_t)scripting_class_instance_size(CounterClass());
    for (auto _ : state)
    {
        void* p = std::calloc(1, size);
        // Making the pointer visible keeps the compiler from dropping a calloc and free pair whose
        // memory is never used.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Malloc);
} // namespace

// Defines main, so it stands outside the unnamed namespace; it runs the rows registered in all
// files linked into the program.
BENCHMARK_MAIN();
