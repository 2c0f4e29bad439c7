// The app's frame around the screens: the splash's hold and fade, the first
// scan one second after start, the Bluetooth-off notice, the chosen meter's
// ID handed to the six single-meter screens, and the about screen's heights
// and back button.
#include "Scripts/App/AboutManager.h"
#include "Scripts/App/AppManager.h"
#include "Scripts/App/PhotoManager.h"
#include "Scripts/App/PointAvgManager.h"
#include "Scripts/App/Splash.h"
#include "Scripts/App/TimeAvgManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// The "<null>" marker keeps an ID that was never handed over apart from an empty one when a
// comparison fails.
std::string Id(DeviceScreenScript* screen)
{
    return screen->deviceId != nullptr ? dravik_string_to_utf8(screen->deviceId) : "<null>";
}

std::string Id(DravikString* id)
{
    return id != nullptr ? dravik_string_to_utf8(id) : "<null>";
}
} // namespace

TEST_F(AppScreenTest, TheSplashHoldsItsColourFiveSecondsThenFadesFromWhiteAndGoes)
{
    auto* splash = reinterpret_cast<SplashScript*>(NewScreen("Splash", "splash"));
    GameObject& splashObject = GameObjectOf(splash);
    auto* image = reinterpret_cast<UIScripts::GraphicScript*>(UITests::AddScript(splashObject, UITests::TestClass("TestGraphic")));
    splash->splashImage = image;
    // Deliberately not white: the red channel reaching 1 is how the loop below recognises that the
    // fade has begun.
    image->m_Color = {0.2f, 0.4f, 0.6f, 1.0f};
    // The engine calls Start with the first frame.
    std::vector<std::pair<int, float>> alphas;   // first frame of each alpha
    int goneAt = -1;
    // 420 frames are 7 s, a bound that ends the loop if the splash never goes; goneAt then stays
    // -1 and fails the last check.
    for (int frame = 1; frame <= 420 && goneAt < 0; ++frame)
    {
        Tick(kFrame);
        // Tested before the colour is read, because the image sits on the splash's own object and
        // goes with it.
        if (IsNull(splash))
        {
            goneAt = frame;
            break;
        }
        const ColorScript c = image->m_Color;
        // The colour must hold strictly up to frame 298. From 299 on, a frame is noted only when
        // the image is white and its alpha differs from the last one noted, which leaves a frame
        // of slack around 300.
        if (frame < 299)
            ASSERT_EQ(UITests::Channels(c), (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f})) << "frame " << frame;
        else if (c.r == 1.0f && (alphas.empty() || alphas.back().second != c.a))
            alphas.push_back({frame, c.a});
    }
    // Twenty steps from 1.0 down to 0.05 (k = 19 gives 1 - 0.95); an alpha of 0 is not among those
    // seen.
    ASSERT_EQ(alphas.size(), 20u);
    for (int k = 0; k < 20; ++k)
        EXPECT_FLOAT_EQ(alphas[k].second, 1.0f - 0.05f * k) << k;
    EXPECT_NEAR(alphas[0].first, 300, 1) << "the fade starts at 5 s";
    EXPECT_NEAR(alphas[1].first - alphas[0].first, 3, 1) << "0.05 s a step";
    // Twenty steps of 3 frames after frame 300 give 360. The tolerance of 20 allows one frame of
    // rounding for each step.
    EXPECT_NEAR(goneAt, 360, 20) << "gone by about 6 s";
}

TEST_F(AppScreenTest, TheFirstScanComesOnceOneSecondAfterStart)
{
    NewScreen("AppManager");
    // One meter is put in the list beforehand, since the scan is detected by the list becoming
    // empty.
    Hear("0000D431", Line("54321", "2", "C"));
    // The engine calls Start with the first frame.
    int scannedAt = -1;
    // Runs on to 3 s, well past the expected scan at frame 60, so that a repeated scan would show
    // up in the log count.
    for (int frame = 1; frame <= 180; ++frame)
    {
        Tick(kFrame);
        if (scannedAt < 0 && DeviceIds().empty())
            scannedAt = frame;
    }
    EXPECT_NEAR(scannedAt, 60, 1);
    EXPECT_EQ(log->Count("BleMeterPlugin OnVorlaStartScan"), 1u);
}

TEST_F(AppScreenTest, AwakeKeepsTheScreenOnAndLeavesFullScreen)
{
    auto* app = reinterpret_cast<AppManagerScript*>(NewScreen("AppManager"));
    ScreenManager* screen = GetScreenManagerPtr();
    ASSERT_NE(screen, nullptr);
    // Full screen and a 15 s timeout are set first, the opposite of what Awake should leave, so
    // the checks cannot pass on the default state.
    screen->RequestSetFullscreen(true);
    screen->SetScreenTimeout(15);
    ASSERT_EQ(screen->GetScreenTimeout(), 15) << "the idle timer runs before the app starts";
    EXPECT_EQ(Call(app, "AppManager", "Awake"), "");
    EXPECT_EQ(screen->GetFullscreenRequest(), 0);
    EXPECT_EQ(screen->GetScreenTimeout(), -1) << "never sleeps";
}

TEST_F(AppScreenTest, TheNoticeShowsWhileBluetoothIsOff)
{
    auto* app = reinterpret_cast<AppManagerScript*>(NewScreen("AppManager"));
    app->bluetoothOffNotice = NewObject("notice");
    Show(app->bluetoothOffNotice, false);
    BleMeter::BleMeterPluginStatics& s = BleMeter::PluginStatics();
    // Each state comes up twice, so the notice has to return after being hidden as well as appear
    // the first time.
    const struct
    {
        bool on;
        bool notice;
    } steps[] = {{false, true}, {true, false}, {false, true}, {true, false}};
    for (const auto& step : steps)
    {
        s.deviceBleState = step.on;
        // Update is called directly, with no frame ticked, so the notice must follow the state
        // within a single call.
        AppManagerUpdate(app);
        EXPECT_EQ(Active(app->bluetoothOffNotice), step.notice) << step.on;
    }
}

TEST_F(AppScreenTest, ChooseHandsTheIdToAllSixScreensAndOnlyStoresAnIndexOutsideTheList)
{
    auto* app = reinterpret_cast<AppManagerScript*>(NewScreen("AppManager"));
    DeviceScreenScript* screens[3];
    const char* const names[] = {"SeeDataManager", "AreaSettingManager", "GeneralSettingManager"};
    // These three screens share the DeviceScreenScript layout and fit one array; the photo and
    // average screens have types of their own and are checked one by one.
    for (int i = 0; i < 3; ++i)
        screens[i] = reinterpret_cast<DeviceScreenScript*>(NewScreen(names[i], names[i]));
    app->seeDataManager = screens[0];
    app->areaSettingManager = screens[1];
    app->generalSettingManager = screens[2];
    app->photoManager = reinterpret_cast<PhotoManagerScript*>(NewScreen("PhotoManager", "photo"));
    app->timeAvgManager = reinterpret_cast<TimeAvgManagerScript*>(NewScreen("TimeAvgManager", "time"));
    app->pointAvgManager = reinterpret_cast<PointAvgManagerScript*>(NewScreen("PointAvgManager", "point"));
    // The ID is the hexadecimal form of the number in the line: 54321 is 0xD431. Meters are listed
    // in the order heard, so index 1 is "00000001".
    Hear("0000D431", Line("54321", "2", "C"));
    Hear("00000001", Line("1", "3", "C"));
    int32_t index = 1;
    EXPECT_EQ(Call(app, "AppManager", "Choose", {&index}), "");
    for (DeviceScreenScript* screen : screens)
        EXPECT_EQ(Id(screen), "00000001");
    EXPECT_EQ(Id(app->photoManager->deviceId), "00000001");
    EXPECT_EQ(Id(app->timeAvgManager->deviceId), "00000001");
    EXPECT_EQ(Id(app->pointAvgManager->deviceId), "00000001");
    EXPECT_EQ(log->Count("AppManager Choose: 00000001"), 1u);

    // With two meters listed, 2 is the first index past the end. It is stored, but the screens
    // keep the earlier ID and no second log line appears.
    AppManagerChoose(app, 2);
    EXPECT_EQ(app->chosenIndex, 2);
    EXPECT_EQ(Id(screens[0]), "00000001") << "outside the list: stored only";
    EXPECT_EQ(log->Count("AppManager Choose: "), 1u);
    // The stored index is still 2 here. Both calls must leave the list at two entries, as a
    // restarted scan would have emptied it.
    AppManagerDoConnect(app);
    AppManagerDisConnect(app);
    EXPECT_EQ(DeviceIds().size(), 2u) << "nothing sent for an index outside the list";
    // Back on a valid index, the same disconnect does restart the scan, which shows that the index
    // made the difference above.
    AppManagerChoose(app, 0);
    AppManagerDisConnect(app);
    EXPECT_TRUE(DeviceIds().empty()) << "the disconnect restarts the scan";
}

TEST_F(AppScreenTest, TheAboutContentIsTallOnlyOnTheFirstSubPageAndBackLeadsToTheMainPage)
{
    auto* about = reinterpret_cast<AboutManagerScript*>(NewScreen("AboutManager", "about"));
    about->returnScreen = NewObject("home");
    about->mainPart1 = NewObject("main1");
    about->mainPart2 = NewObject("main2");
    about->subPage1 = NewObject("sub1");
    about->subPage2 = NewObject("sub2");
    about->contentRect = UITests::RectOf(UITests::NewUIObject("content", canvasObject));
    // Hidden at the start so that its appearance at the end can only come from the second Return.
    Show(about->returnScreen, false);
    struct Case
    {
        bool sub1, sub2;
        float height;
    };
    // The first sub page decides the height alone: with both pages shown it is still 11824, and
    // with neither it falls to 1300.
    for (const Case& c : {Case{true, false, 11824.0f}, Case{false, true, 1300.0f}, Case{false, false, 1300.0f}, Case{true, true, 11824.0f}})
    {
        Show(about->subPage1, c.sub1);
        Show(about->subPage2, c.sub2);
        AboutManagerUpdate(about);
        EXPECT_EQ(RectTransformGetSizeDelta(about->contentRect).y, c.height) << c.sub1 << c.sub2;
    }
    // The last case left both sub pages shown; hiding the main parts as well means the first
    // Return has to change all four objects.
    Show(about->mainPart1, false);
    Show(about->mainPart2, false);
    AboutManagerReturn(about);
    EXPECT_TRUE(Active(about->mainPart1) && Active(about->mainPart2));
    EXPECT_FALSE(Active(about->subPage1) || Active(about->subPage2));
    // With no sub page open any more, the same button now leaves the about screen: the return
    // screen appears and the about object is switched off.
    AboutManagerReturn(about);
    EXPECT_TRUE(Active(about->returnScreen));
    EXPECT_FALSE(GameObjectOf(about).IsActive());
}
