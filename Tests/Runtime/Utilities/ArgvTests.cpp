#include "Runtime/Utilities/Argv.h"

#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ArgvTest : ::testing::Test
{
    std::vector<const char*> args;
    StackTraceLogType saved[LogType_NumLevels];

    void SetUp() override
    {
        for (int i = 0; i < LogType_NumLevels; ++i)
            saved[i] = GetStackTraceLogType((LogType)i);
    }
    void TearDown() override
    {
        SetupArgv(0, nullptr);
        for (int i = 0; i < LogType_NumLevels; ++i)
            SetStackTraceLogType((LogType)i, saved[i]);
    }
    void Setup(std::initializer_list<const char*> list)
    {
        args.assign(list);
        SetupArgv((int)args.size(), args.data());
    }
    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> out;
        for (const core::string& v : GetValuesForARGV(name))
            out.emplace_back(v.c_str());
        return out;
    }
};
}

TEST_F(ArgvTest, SwitchesNeedExactlyOneMinusAndIgnoreCase)
{
    struct Case
    {
        const char* arg;
        bool batch;
    };
    const Case cases[] = {{"-batchmode", true}, {"-BATCHMODE", true}, {"-BatchMode", true},
                          {"--batchmode", false}, {"batchmode", false}, {"-batchmodex", false}};
    for (const Case& c : cases)
    {
        Setup({"player", c.arg});
        EXPECT_EQ(IsBatchmode(), c.batch) << c.arg;
        EXPECT_EQ(HasARGV("batchmode"), c.batch) << c.arg;
        EXPECT_EQ(IsHumanControllingUs(), !c.batch) << c.arg;
    }
    Setup({"-player"});
    EXPECT_TRUE(HasARGV("player")) << "argument 0 counts";
}

TEST_F(ArgvTest, ValuesRunUntilTheFirstNonValue)
{
    Setup({"player", "-x", "1", "-2", "-", "a", "-y", "b"});
    EXPECT_EQ(Values("x"), (std::vector<std::string>{"1", "-2", "-", "a"}));
    EXPECT_EQ(std::string(GetFirstValueForARGV("y").c_str()), "b");
    EXPECT_TRUE(GetFirstValueForARGV("z").empty());
    EXPECT_TRUE(Values("z").empty());
    EXPECT_TRUE(Values("b").empty()) << "a value is no switch";

    Setup({"player", "-x", "one", "", "two"});
    EXPECT_EQ(Values("x"), (std::vector<std::string>{"one"})) << "an empty argument ends the values";

    Setup({"player", "-x", "first", "-x", "second"});
    EXPECT_EQ(Values("x"), (std::vector<std::string>{"first"})) << "only the first occurrence counts";
    EXPECT_EQ(std::string(GetFirstValueForARGV("X").c_str()), "first");

    Setup({"player", "-x"});
    EXPECT_TRUE(GetFirstValueForARGV("x").empty());
}

TEST_F(ArgvTest, WhatCountsAsAValue)
{
    const char* argv[] = {"plain", "-9lives", "-", "", "-v", "-\x80", "--", nullptr};
    const bool isValue[] = {true, true, true, false, false, false, false};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(GetValueFromCommandLine(i, argv) != nullptr, isValue[i]) << i;
    EXPECT_EQ(GetValueFromCommandLine(0, argv), argv[0]);
}

TEST_F(ArgvTest, KnownFlagsAndOverride)
{
    Setup({"player", "-runTests"});
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
    Setup({"player", "-runEditorTests"});
    EXPECT_FALSE(IsHumanControllingUs());
    Setup({"player", "-AUTOMATED"});
    EXPECT_FALSE(IsHumanControllingUs());
    Setup({"player"});
    EXPECT_TRUE(IsHumanControllingUs());
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
    EXPECT_FALSE(IsRunningNativeTests());
}

TEST_F(ArgvTest, StackTraceSwitchValueIsCaseSensitive)
{
    Setup({"player", "-stackTraceLogType", "full"});
    for (int i = 0; i < LogType_NumLevels; ++i)
        EXPECT_EQ(GetStackTraceLogType((LogType)i), saved[i]) << i;

    Setup({"player", "-stacktracelogtype", "Full"});
    for (int i = 0; i < LogType_NumLevels; ++i)
        EXPECT_EQ(GetStackTraceLogType((LogType)i), StackTraceLogType_Full) << i;

    Setup({"player", "-stackTraceLogType", "None"});
    EXPECT_EQ(GetStackTraceLogType(LogType_Error), StackTraceLogType_None);
    Setup({"player", "-stackTraceLogType", "ScriptOnly"});
    EXPECT_EQ(GetStackTraceLogType(LogType_Log), StackTraceLogType_ScriptOnly);
    Setup({"player", "-stackTraceLogType"});
    EXPECT_EQ(GetStackTraceLogType(LogType_Log), StackTraceLogType_ScriptOnly) << "no value: unchanged";
}

TEST_F(ArgvTest, NothingIsPresentBeforeSetup)
{
    SetupArgv(0, nullptr);
    EXPECT_FALSE(HasARGV("batchmode"));
    EXPECT_TRUE(GetFirstValueForARGV("x").empty());
    EXPECT_EQ(GetArgc(), 0);
}
