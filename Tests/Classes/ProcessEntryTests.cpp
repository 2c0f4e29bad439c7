#include "Classes/ProcessEntry.h"

#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/SystemMethods.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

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

// Each system offers the platform methods of its version; the start-up fills
// in the missing ones and leaves the system's own.
TEST(ProcessEntry, OlderSystemsGetTheStartUpFallbacks)
{
    struct Case
    {
        const char* version;
        int framesPerSecond;
        int frameInterval;       // screen frames per fire
        int preferred;           // the link's own preferred rate
        int maximumFramesPerSecond;
    } cases[] = {
        // Below 10: the rate becomes a frame interval of int(60 / rate).
        {"9.3", 30, 2, 0, 60},
        {"9.3", 45, 1, 0, 60},
        {"9.3", 25, 2, 0, 60},
        {"9.3", 7, 8, 0, 60},
        // 10.0 to 10.2 have the rate but not the screen maximum.
        {"10.2", 30, 1, 30, 60},
        {"12.4", 45, 1, 45, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " at " + std::to_string(c.framesPerSecond));
        uikit::SetSystemVersion(c.version);
        VorlaFillMissingSystemMethods();
        uikit::DisplayLink link([] {});
        link.SetPreferredFramesPerSecond(c.framesPerSecond);
        EXPECT_EQ(link.GetFrameIntervalFrames(), c.frameInterval);
        EXPECT_EQ(link.GetPreferredFramesPerSecond(), c.preferred);
        const std::chrono::nanoseconds expected = c.preferred != 0 ? std::chrono::nanoseconds(1000000000LL / c.preferred)
                                                                   : std::chrono::nanoseconds(1000000000LL / 60 * c.frameInterval);
        EXPECT_EQ(link.GetFrameInterval(), expected);
        EXPECT_EQ(uikit::UIScreen::mainScreen().maximumFramesPerSecond(), c.maximumFramesPerSecond);
        EXPECT_EQ(uikit::UIScreen::mainScreen().nativeScale(), uikit::UIScreen::mainScreen().scale());
    }

    // Before 11 no view has safe-area insets; from 11 the window's reach it.
    uikit::UIView window(uikit::UIScreen::mainScreen().bounds());
    window.setWindowSafeAreaInsets(uikit::FixedDeviceSafeAreaInsets(1));
    uikit::SetSystemVersion("10.3");
    VorlaFillMissingSystemMethods();
    EXPECT_EQ(window.safeAreaInsets(), uikit::UIEdgeInsets{});
    uikit::SetSystemVersion("11.0");
    EXPECT_EQ(window.safeAreaInsets(), uikit::FixedDeviceSafeAreaInsets(1));

    // Without the fallbacks an old system simply lacks the methods.
    uikit::SetSystemVersion("7.1");
    EXPECT_EQ(uikit::UIScreen::mainScreen().nativeScale(), 0.0);
    EXPECT_EQ(uikit::UIScreen::mainScreen().maximumFramesPerSecond(), 0);
    uikit::SetSystemVersion(nullptr);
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

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Untraced, the engine's text goes to standard output and to the system log's
// stand-in (standard error); where both are one file it shows once. On the
// product, whose app scans for meters one second in.
TEST(ProcessEntry, PlayerTextShowsOnceOnEachDestination)
{
    const std::string folder = MakeTestFolder("log-streams");
    ASSERT_FALSE(folder.empty());
    const std::string product = VORLA_PRODUCT_PLAYER_DATA;
    const std::string player = "HOME='" + folder + "' '" + product.substr(0, product.rfind('/')) +
                               "/vorla-player' --headless --frames 100 --persistent '" + folder + "'";
    int status = -1;
    const std::string both = RunCommand(player + " 2>&1", &status);
    ASSERT_EQ(status, 0) << both.substr(0, 2000);
    const std::string out = RunCommand(player + " 2>'" + folder + "/error.txt'", &status);
    ASSERT_EQ(status, 0);
    std::ifstream file(folder + "/error.txt");
    std::ostringstream error;
    error << file.rdbuf();

    // A script's Debug.Log line with its trace, and a native console line.
    for (const char* line : {"BleMeterPlugin OnVorlaStartScan\n", "LibVorla InitBleMeter  !!!\n"})
    {
        EXPECT_EQ(Occurrences(both, line), 1u) << line;
        EXPECT_EQ(Occurrences(out, line), 1u) << line;
        EXPECT_EQ(Occurrences(error.str(), line), 1u) << line;
    }
}

// The start-up checks every internal call the product's scripts make against
// the type it was registered with; none is reported.
TEST(ProcessEntry, PlayerStartsWithEveryInternalCallMatchingItsRegistration)
{
    const std::string folder = MakeTestFolder("internal-calls");
    ASSERT_FALSE(folder.empty());
    const std::string product = VORLA_PRODUCT_PLAYER_DATA;
    const std::string player = "HOME='" + folder + "' '" + product.substr(0, product.rfind('/')) +
                               "/vorla-player' --headless --frames 2 --persistent '" + folder + "'";
    int status = -1;
    const std::string both = RunCommand(player + " 2>&1", &status);
    ASSERT_EQ(status, 0) << both.substr(0, 2000);
    EXPECT_EQ(Occurrences(both, "Internal call "), 0u) << both.substr(0, 4000);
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
