// The one entry of the player benchmarks; benchmark files only register cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
