// The in-app web view over the running player, headless: the engine is
// paused while the page shows, and a scripted tap on "Close" takes the page
// and the button off the key window and lets the engine run again.
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/WebViewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace playerscene;

namespace
{
// Frame 2 pauses the engine and shows the page; the tap on the button's
// far corner lands at frame 20 and lifts at 21.
class WebPageController : public CountingController
{
public:
    WebViewController page;
    bool shownPaused = false, stillPausedAt20 = false, closedAndRunning = false;
    int engineFramesWhilePaused = -1, engineFramesAfter = -1;

protected:
    void AfterFrame(uint64_t frame) override
    {
        uikit::UIWindow* window = uikit::UIWindow::keyWindow();
        if (frame == 2)
        {
            VorlaPause(1);
            page.load("not a url");
            shownPaused = window != nullptr && page.webView()->superview() == window &&
                          page.closeButton()->superview() == window && VorlaIsPaused() &&
                          !uikit::UIApplication::Shared().IsStatusBarHidden();
            m_FrameCount = GetTimeManager().GetFrameCount();
        }
        else if (frame == 20)
        {
            stillPausedAt20 = VorlaIsPaused() && page.webView()->superview() == window;
            engineFramesWhilePaused = GetTimeManager().GetFrameCount() - m_FrameCount;
        }
        else if (frame == 22)
        {
            closedAndRunning = page.webView()->superview() == nullptr && page.closeButton()->superview() == nullptr &&
                               !VorlaIsPaused() && GetPlayerPause() == kPlayerRunning &&
                               uikit::UIApplication::Shared().IsStatusBarHidden();
            m_FrameCount = GetTimeManager().GetFrameCount();
        }
        else if (frame == 32)
            engineFramesAfter = GetTimeManager().GetFrameCount() - m_FrameCount;
    }

private:
    int m_FrameCount = 0;
};

void TapClose()
{
    UseHeadlessClock(true);
    // Down on the page (nothing) first, then the button's corners.
    const std::string touches =
        OpenTouchesFile("web-close", "10 0 began 100 100\n11 0 ended 100 100\n20 1 began 319 479\n21 1 ended 1 449\n");
    if (touches.empty())
        std::exit(2);
    UseHeadlessClock(true);
    shellprocesstest::PrepareProcess();
    WebPageController* controller = new WebPageController;
    const int status = shellprocesstest::RunApplication(*controller, 34);
    std::fprintf(stderr, "status %d shown %d paused %d (%d engine frames) closed %d (%d engine frames)\n", status,
                 controller->shownPaused, controller->stillPausedAt20, controller->engineFramesWhilePaused,
                 controller->closedAndRunning, controller->engineFramesAfter);
    const bool ok = status == 0 && controller->shownPaused && controller->stillPausedAt20 &&
                    controller->engineFramesWhilePaused == 0 && controller->closedAndRunning &&
                    controller->engineFramesAfter == 10;
    std::exit(ok ? 0 : 1);
}
} // namespace

TEST(PlayerWebViewDeathTest, ATapOnCloseTakesThePageOffAndTheEngineRunsAgain)
{
    EXPECT_EXIT(TapClose(), ::testing::ExitedWithCode(0), "");
}
