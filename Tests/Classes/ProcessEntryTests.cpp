#include "Classes/ProcessEntry.h"

#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace
{
TEST(ProcessEntry, VersionFlagsCompareNumerically)
{
    VorlaSetSystemVersionFlags("12.4");
    EXPECT_TRUE(_ios42orNewer && _ios70orNewer && _ios80orNewer && _ios103orNewer && _ios112orNewer);

    VorlaSetSystemVersionFlags("10.1");
    EXPECT_TRUE(_ios90orNewer && _ios91orNewer && _ios100orNewer && _ios101orNewer);
    EXPECT_FALSE(_ios102orNewer || _ios103orNewer || _ios110orNewer);

    // The old flags are set whatever the version.
    VorlaSetSystemVersionFlags("8.0");
    EXPECT_TRUE(_ios42orNewer && _ios43orNewer && _ios50orNewer && _ios60orNewer && _ios70orNewer);
    EXPECT_TRUE(_ios80orNewer);
    EXPECT_FALSE(_ios81orNewer);

    VorlaSetSystemVersionFlags("7.1.2");
    EXPECT_TRUE(_ios70orNewer);
    EXPECT_FALSE(_ios80orNewer);
}

TEST(ProcessEntry, VersionComparison)
{
    struct Case
    {
        const char* left;
        const char* right;
        int expected;
    };
    const Case cases[] = {
        { "10.0", "9.3", 1 }, { "9.3", "10.0", -1 }, { "11.2", "11.2", 0 },
        { "11.2.1", "11.2", 1 }, { "11", "11.0", -1 }, { "8.10", "8.9", 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VorlaCompareVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
}

TEST(ProcessEntry, TracerFromProcessStatus)
{
    EXPECT_EQ(VorlaTracerPidFromStatus("Name:\tplayer\nState:\tR\nTracerPid:\t0\nUid:\t1\n"), 0);
    EXPECT_EQ(VorlaTracerPidFromStatus("Name:\tplayer\nTracerPid:\t4242\n"), 4242);
    EXPECT_EQ(VorlaTracerPidFromStatus("Name:\tplayer\nState:\tR\n"), -1);
    EXPECT_EQ(VorlaTracerPidFromStatus(""), -1);

    bool attached = true;
    ASSERT_TRUE(VorlaIsDebuggerAttached(attached));
}

// The device options before the first query; the answers follow them.
void AnswerAsAnotherDevice()
{
    static char program[] = "vorla-player", model[] = "--device-model", ipad[] = "iPad6,8",
                version[] = "--system-version", eleven[] = "11.1", name[] = "--device-name", desk[] = "Desk",
                frames[] = "--frames", ten[] = "10";
    static char* argv[] = { program, frames, ten, model, ipad, version, eleven, name, desk, nullptr };
    VorlaApplyDeviceOptions(9, argv);
    std::fprintf(stderr, "%s %d %g %s %s %d\n", VorlaDeviceModel(), VorlaDeviceGeneration(), VorlaDeviceDPI(),
                 VorlaSystemVersion(), VorlaDeviceName(), VorlaDeviceIsStylusTouchSupported() ? 1 : 0);
    std::exit(0);
}

TEST(ProcessEntryDeathTest, DeviceOptionsReplaceTheFixedDevice)
{
    EXPECT_EXIT(AnswerAsAnotherDevice(), ::testing::ExitedWithCode(0), "iPad6,8 27 264 11.1 Desk 1\n");
}

void PreviousTerminate()
{
    std::fprintf(stderr, "previous hook\n");
    std::_Exit(4);
}

// The entry's preparation chains the shell's uncaught-exception hook to the
// one that was there and sets the version flags from the device.
void PrepareTheEntry()
{
    std::set_terminate(&PreviousTerminate);
    VorlaInitTrampoline();
    std::fprintf(stderr, "hook %s flags %d%d\n", std::get_terminate() == &UncaughtExceptionHandler ? "shell" : "other",
                 _ios112orNewer ? 1 : 0, gsCrashReporterUEHandler == &PreviousTerminate ? 1 : 0);
    std::exit(0);
}

TEST(ProcessEntryDeathTest, EntryPreparationInstallsTheChainedCrashHook)
{
    EXPECT_EXIT(PrepareTheEntry(), ::testing::ExitedWithCode(0), "hook shell flags 11\n");
}
} // namespace
