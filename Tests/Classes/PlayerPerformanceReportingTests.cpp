// The running player on the built data folder loads the performance manager
// from the global managers into slot 23, and its early-update step measures
// every frame of the scaled delta time against the target rate.
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/PerformanceReporting/PerformanceReportingManager.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Runs the built player in a death-test child and compares the performance manager's frame counter
// between two frames. The controller samples the counter after frame 3 and makes its checks after
// frame 8, recording failures in its own member. The test's lambda reads them once the player has
// returned and turns them into the exit code.
class PerformanceController : public playerscene::CountingController
{
public:
    ChildChecks check;
    uint32_t counterAt3 = 0;
    // Tells a run that passed from one that ended before frame 8, where no check would have run
    // and no failure been recorded.
    bool reached = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        PerformanceReportingManager* manager = GetPerformanceReportingManagerPtr();
        if (frame == 3 && manager != nullptr)
            counterAt3 = manager->GetRenderingInfo().GetFrameCounter();
        if (frame != 8)
            return;
        reached = true;
        if (!check(manager != nullptr, "the manager in slot 23"))
            return;
        check(gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate != nullptr, "the early-update step");
        check(manager->AreGlobalCallbacksRegistered() && manager->IsEnabled(), "registered and enabled");
        // The built folder's settings leave performance reporting off: nothing is initialised.
        check(!manager->IsInitialized(), "not initialised with the settings off");
        const uint32_t counter = manager->GetRenderingInfo().GetFrameCounter();
        // Frames 4 to 8 add five counts, so a sample of 3 must have grown to 8; a frame skipped or
        // counted twice breaks the equality.
        check(counter == counterAt3 + 5, "five frames measured: " + std::to_string(counterAt3) + " then " +
                                             std::to_string(counter));
        // Two minutes at 60 frames per second are 7200 frames, and 7200 % 120 is 0, as it is for
        // other whole rates.
        check(manager->GetRenderingInfo().GetWindowSize() % 120 == 0, "a window of two minutes of frames");
    }
};
} // namespace

TEST(PlayerPerformanceReportingDeathTest, TheManagerIsLoadedAndMeasuresEachFrame)
{
    const std::string folder = MakeTestFolder("performance-player");
    ASSERT_FALSE(folder.empty());
    auto run = [&] {
        PerformanceController* controller = new PerformanceController();
        // Named strings keep the c_str() pointers handed over below valid until the player has
        // returned.
        const std::string persistent = folder + "/persistent";
        const std::string library = folder + "/library";
        GetShellSystemInfoProvider().SetFolderOptions(persistent.c_str(), library.c_str(), nullptr);
        const int status = playerscene::RunBuiltPlayerHere(*controller, 12);
        controller->check(controller->reached, "frame 8 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
