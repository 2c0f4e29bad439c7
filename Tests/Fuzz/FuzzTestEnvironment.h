#pragma once
// Harnesses over the scripting tests' fixtures: their start-up is a GoogleTest
// environment, so one run of the harness's empty start-up test (the filter)
// boots the runtime before the first input. Needs GoogleTest linked.

#include <gtest/gtest.h>

#include <string>

inline bool BootTestEnvironmentOnce(const char* program, const char* filter)
{
    static const bool booted = [&] {
        int argc = 1;
        std::string name = program;
        char* argv[] = {name.data(), nullptr};
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::GTEST_FLAG(filter) = filter;
        return RUN_ALL_TESTS() == 0;
    }();
    return booted;
}
