#include "Classes/UI/WebViewController.h"

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace uikit;

namespace
{
bool SameRect(const CGRect& a, double x, double y, double w, double h)
{
    return a.origin.x == x && a.origin.y == y && a.size.width == w && a.size.height == h;
}

// The page written out by hand, apart from the code's format constant.
std::string RedErrorPage(const std::string& description)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + description +
           "</font></center></html>";
}
} // namespace

TEST(WebViewController, ShowsThePageOrTheRedErrorPageOverTheKeyWindow)
{
    const std::string folder = MakeTestFolder("webpage");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/index.html") << "<p>hello</p>";
    struct Case
    {
        std::string text;
        std::string page;
    };
    const Case cases[] = {
        {"file://" + folder + "/index.html", "<p>hello</p>"},
        {"not a url", RedErrorPage("unsupported URL")},
        {"", RedErrorPage("unsupported URL")},
        {"file://" + folder + "/gone.html", RedErrorPage("file does not exist")},
        {"http://127.0.0.1:9/", RedErrorPage("unsupported URL")},
    };
    for (const Case& c : cases)
    {
        UIWindow window(UIScreen::mainScreen().bounds());
        UIView engineView(window.bounds());
        window.addSubview(&engineView);
        window.makeKeyAndVisible();
        UIApplication::Shared().SetStatusBarHidden(true);
        {
            WebViewController controller;
            UIWebView* page = controller.webView();
            UIButton* close = controller.closeButton();
            EXPECT_TRUE(SameRect(page->frame(), 0, 16, 320, 432));
            EXPECT_TRUE(SameRect(close->frame(), 0, 448, 320, 32));
            EXPECT_EQ(page->backgroundColor(), UIColor::whiteColor());
            EXPECT_TRUE(page->scalesPageToFit());
            EXPECT_EQ(page->delegate(), &controller);
            EXPECT_EQ(close->buttonType(), UIButtonTypeRoundedRect);
            EXPECT_EQ(close->titleForState(UIControlStateNormal), "Close");
            EXPECT_EQ(close->backgroundColor(), UIColor::clearColor());

            controller.load(c.text);
            EXPECT_EQ(page->loadedText(), c.page) << c.text;
            EXPECT_EQ(window.subviews(), (std::vector<UIView*>{&engineView, page, close}));
            EXPECT_FALSE(UIApplication::Shared().IsStatusBarHidden());
        }
        // Released by its owner: both views leave the window.
        EXPECT_EQ(window.subviews(), (std::vector<UIView*>{&engineView}));
    }
    UIApplication::Shared().Reset();
}

namespace
{
std::vector<bool> s_PauseCallbacks;
UIWindow* s_Window = nullptr;
// Whether the page and the button were already off the window and the status
// bar hidden when the callbacks ran.
bool s_ClosedBeforeCallbacks = false;
void RecordPause(bool paused)
{
    s_PauseCallbacks.push_back(paused);
    s_ClosedBeforeCallbacks = s_Window->subviews().size() == 1 && UIApplication::Shared().IsStatusBarHidden();
}

// Exits 0 when a scripted tap on "Close" took both views off the window,
// hid the status bar and set the paused player running, telling the pause
// callbacks; another code says which step failed.
void TapCloseOnAPausedPlayer(PlayerPause before)
{
    shellprocesstest::PrepareProcess();
    // The engine pauses only once its build settings are there.
    RegisterAllClasses();
    TypeManager::Get().InitializeAllTypes();
    if (GetBuildSettingsPtr() == nullptr)
        SetManagerPtrInContext(kBuildSettings, Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0,
                                                               kMemManager, kCreateObjectDefault));
    SetPlayerPause(before, false);
    if (GetPlayerPause() != before)
        exit(10);
    GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPause);

    UIWindow window(UIScreen::mainScreen().bounds());
    UIView engineView(window.bounds());
    window.addSubview(&engineView);
    window.makeKeyAndVisible();
    s_Window = &window;
    SetEventRootView(&window);
    WebViewController controller;
    controller.load("no url at all");
    if (window.subviews().size() != 3)
        exit(11);

    // Down on the page (nothing), then a tap that lands and lifts on the
    // button's far corner.
    const std::string touches = std::string(std::getenv("HOME")) + "/close-tap.txt";
    std::ofstream(touches) << "1 0 began 100 100\n2 0 ended 100 100\n3 1 began 319 479\n4 1 ended 1 449\n";
    EventSourceOptions options;
    options.headless = true;
    options.touchesFile = touches;
    std::string error;
    if (!OpenEventSource(options, error))
        exit(12);
    for (uint64_t frame = 1; frame <= 2; ++frame)
        PumpEvents(frame);
    if (window.subviews().size() != 3 || !s_PauseCallbacks.empty())
        exit(13);
    for (uint64_t frame = 3; frame <= 4; ++frame)
        PumpEvents(frame);
    if (window.subviews() != std::vector<UIView*>{&engineView})
        exit(14);
    if (!UIApplication::Shared().IsStatusBarHidden())
        exit(15);
    if (GetPlayerPause() != kPlayerRunning)
        exit(16);
    // A player already running hears nothing more.
    if (s_PauseCallbacks != (before == kPlayerRunning ? std::vector<bool>{} : std::vector<bool>{false}))
        exit(17);
    if (before != kPlayerRunning && !s_ClosedBeforeCallbacks)
        exit(18);
    CloseEventSource();
    SetEventRootView(nullptr);
    exit(0);
}
} // namespace

TEST(WebViewControllerDeathTest, ATapOnCloseRemovesBothViewsAndLetsThePlayerRun)
{
    // Closing resumes even a player that was not paused.
    for (PlayerPause before : {kPlayerPaused, kPlayerPausing, kPlayerRunning})
        EXPECT_EXIT(TapCloseOnAPausedPlayer(before), ::testing::ExitedWithCode(0), "") << "from " << before;
}
