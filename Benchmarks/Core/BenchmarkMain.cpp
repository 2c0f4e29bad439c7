// The one entry of the core benchmarks; benchmark files only register cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
