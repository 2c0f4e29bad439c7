#include "Classes/VorlaAppController.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Notes, on each tick of the running player, how many upload steps its
// device has run so far.
class UploadStepReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
        const uint64_t steps = manager != nullptr ? manager->GetUpdateCount() : 0;
        if (ticks > 0 && steps <= lastSteps)
            ++framesWithoutStep;
        lastSteps = steps;
        ++ticks;
    }
    int ticks = 0;
    int framesWithoutStep = 0;
    uint64_t lastSteps = 0;
};

void BootRunAndReportTheUploadSteps()
{
    shellprocesstest::PrepareProcess();
    UploadStepReportingController* controller = new UploadStepReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 10);
    std::fprintf(stderr, "ticks=%d steps>=ticks:%d framesWithoutStep=%d manager=%d\n", controller->ticks,
                 controller->lastSteps >= uint64_t(controller->ticks) ? 1 : 0, controller->framesWithoutStep,
                 GetAsyncUploadManagerPtr() != nullptr ? 1 : 0);
    exit(status);
}

// The upload manager starts with the runtime and its step runs on the
// device in every frame of the player loop; the clean-up destroys it.
TEST(AsyncUploadStartupDeathTest, PlayerRunsTheUploadStepEveryFrame)
{
    EXPECT_EXIT(BootRunAndReportTheUploadSteps(), ::testing::ExitedWithCode(0),
                "ticks=10 steps>=ticks:1 framesWithoutStep=0 manager=0\n");
}
} // namespace
