#include "Runtime/VorlaConnect/PlatformWrapper.h"

#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaEngine;

namespace
{
    std::string Reference(const std::string& arguments)
    {
        return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                          "/Tests/Runtime/VorlaConnect/platform_reference.py " + arguments);
    }
}

TEST(PlatformWrapper, RandomIdMatchesTheGeneratorReplayedInPython)
{
    const std::vector<uint32_t> seeds = { 0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u };
    std::string arguments = "randomid";
    for (uint32_t seed : seeds)
        arguments += " " + std::to_string(seed);
    std::istringstream lines(Reference(arguments));
    for (uint32_t seed : seeds)
    {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << seed;
        EXPECT_EQ(std::stoull(line, nullptr, 16), PlatformWrapper::RandomIdForSeed(seed)) << seed;
    }
    EXPECT_EQ(0x714ac516714ac516ull, PlatformWrapper::RandomIdForSeed(0));
    EXPECT_EQ(0x5bfff5aadbfff5aaull, PlatformWrapper::RandomIdForSeed(1));
}

TEST(PlatformWrapper, RandomIdIsNeverNegativeAndItsHighHalfIsTheLowOneWithoutBit31)
{
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t id = PlatformWrapper::GenerateRandomId();
        EXPECT_GE(int64_t(id), 0);
        EXPECT_EQ(id >> 32, (id & 0xFFFFFFFFull) & 0x7FFFFFFFull);
    }
}
