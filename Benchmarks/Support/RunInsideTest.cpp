// Main for benchmarks whose scene helpers check as tests do: the benchmarks
// run inside one test, with the command line passed on to the benchmark
// library rather than to gtest.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

namespace
{
int s_Argc = 0;
char** s_Argv = nullptr;
} // namespace

TEST(Benchmarks, Run)
{
    benchmark::Initialize(&s_Argc, s_Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

int main(int argc, char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
    int gtestArgc = 1;
    ::testing::InitGoogleTest(&gtestArgc, argv);
    return RUN_ALL_TESTS();
}
