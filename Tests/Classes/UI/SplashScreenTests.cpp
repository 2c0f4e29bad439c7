/*
 * Follows the launch splash from the files of the bundle to the window: which picture or nib is
 * chosen, how it covers the window, what size and orientation it reports in g_ViewInfo, and when
 * it turns. ShowSplashScreen depends on the bundle and the device traits, so tests write files and
 * set traits before calling it. The splash, its controller and the activity indicator are single
 * process-wide instances that have to be hidden between tests. OrientView, which turns a view
 * inside the interface, is tested directly.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/OrientationSupport.h"
#include "Tests/Classes/UI/ShellUITestSupport.h"

#include <cmath>
#include <sys/stat.h>

using namespace uikit;

namespace
{
class SplashTest : public shelluitest::ShellUITest
{
protected:
    void TearDown() override
    {
        // The indicator and splash go first, while the bundle they were made with is still set;
        // the base version then clears it.
        HideActivityIndicator();
        HideSplashScreen();
        SetSplashDeviceTraitsForTesting(nullptr);
        shelluitest::ShellUITest::TearDown();
    }

    std::unique_ptr<UIWindow> MakeWindow()
    {
        // The main screen is 375 by 812 points at scale 3, as the sizes expected below show.
        auto window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        return window;
    }
};

// Idiom, system version, width, height and scale. This one is given lying on its side, 736 by 414,
// yet its names say 736h: the longer side is what counts.
const SplashDeviceTraits kPhone736 = {kSplashIdiomPhone, 12, 736, 414, 3};
const SplashDeviceTraits kPhone667 = {kSplashIdiomPhone, 12, 375, 667, 2};
const SplashDeviceTraits kPad = {kSplashIdiomPad, 12, 768, 1024, 2};
const SplashDeviceTraits kFixedPhone = {kSplashIdiomPhone, 12, 375, 812, 3};
const SplashDeviceTraits kPhone568Old = {kSplashIdiomPhone, 6, 320, 568, 2};
const SplashDeviceTraits kPhone812Scale2 = {kSplashIdiomPhone, 12, 375, 812, 2};
} // namespace

TEST_F(SplashTest, LaunchImageNamesInTheOrderTried)
{
    // The query is the traits, the wanted orientation and whether the app supports portrait and
    // landscape. Names run from the most exact to plain LaunchImage, which ends each list. The
    // orientation word depends on the size: the 736h names have it, the 667h name does not,
    // although both orientations are supported there.
    struct Case
    {
        LaunchImageQuery query;
        std::vector<std::string> names;
    } cases[] = {
        {{kPhone736, kLandscapeLeft, true, true},
         {"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {{kPhone667, kPortrait, true, true}, {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {{kPad, kPortrait, true, true}, {"LaunchImage-700-Portrait@2x~ipad", "LaunchImage"}},
        {{kFixedPhone, kPortrait, true, false}, {"LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {{kPhone812Scale2, kLandscapeRight, false, true},
         {"LaunchImage-1100-Landscape-2436h", "LaunchImage-1100-Landscape-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {{kPhone568Old, kPortrait, true, false}, {"LaunchImage-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        // A portrait-only app asked for landscape still gets the portrait suffix.
        {{kPhone736, kLandscapeRight, true, false},
         {"LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {{SplashDeviceTraits{kSplashIdiomPhone, 12, 320, 480, 1}, kPortrait, true, true}, {"LaunchImage"}},
        {{SplashDeviceTraits{kSplashIdiomPad, 6, 768, 1024, 1}, kLandscapeLeft, false, true},
         {"LaunchImage-Landscape~ipad", "LaunchImage"}},
    };
    // The iPad lists have no plain @2x step, and the 812-point phone at scale 2 tries its name
    // without a scale and then with @3x.
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageNames(c.query), c.names) << c.names.front();
}

// The catalog is searched for every name first; loose files of the bundle
// only when no name is in the catalog.
TEST_F(SplashTest, CatalogImagesComeBeforeBundleFilesAndEarlierNamesBeforeLater)
{
    const std::string catalog = shelluitest::MakeTempFolder();
    foundation::DataAsset::SetCatalogFolder(catalog);
    // The bundle has the more exact name and the catalog just the last one tried, so the catalog's
    // picture wins only if all names are tried there first.
    shelluitest::WritePNG(m_Bundle + "/LaunchImage-1100-Portrait-2436h@3x.png", 1125, 2436);
    shelluitest::WritePNG(catalog + "/LaunchImage.png", 10, 10);
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    ASSERT_NE(SplashScreen::Instance()->imageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->imageView()->image()->Path(), catalog + "/LaunchImage.png");
    HideSplashScreen();

    foundation::DataAsset::SetCatalogFolder("");
    shelluitest::WritePNG(m_Bundle + "/LaunchImage@2x.png", 750, 1624);
    ShowSplashScreen(window.get());
    // Both bundle files match now, so the order of the names decides: the 2436h name is tried
    // before @2x.
    EXPECT_EQ(SplashScreen::Instance()->imageView()->image()->Path(), m_Bundle + "/LaunchImage-1100-Portrait-2436h@3x.png");
    // The size is the one in the PNG header, in pixels; the @3x in the name does not divide it.
    EXPECT_TRUE(SplashScreen::Instance()->imageView()->image()->size() == (CGSize{1125, 2436}));
}

TEST_F(SplashTest, SplashCoversTheWindowAndReportsItsSizeToTheEngine)
{
    shelluitest::WritePNG(m_Bundle + "/LaunchImage.png", 375, 812);
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(window->rootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(SplashScreenController::Instance()->view(), splash);
    EXPECT_EQ(window->subviews().back(), splash);
    EXPECT_EQ(splash->contentScaleFactor(), 3.0);
    // Points times scale: 375 times 3 is 1125, and 812 times 3 is 2436.
    EXPECT_EQ(g_ViewInfo.width, 1125);
    EXPECT_EQ(g_ViewInfo.height, 2436);
    EXPECT_EQ(g_ViewInfo.screenOrientation, kPortrait);
    splash->layoutSubviews();
    EXPECT_TRUE(splash->imageView()->frame() == splash->bounds());

    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_TRUE(window->subviews().empty());
}

// A second splash replaces the first as the window's root before the first
// controller goes, shown or already hidden.
TEST_F(SplashTest, SplashShownAgainReplacesTheFirst)
{
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    ShowSplashScreen(window.get());
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(window->rootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(window->subviews().size(), 1u);
    HideSplashScreen();
    // Hiding leaves the window with a root controller, which the next splash has to replace.
    EXPECT_NE(window->rootViewController(), nullptr);
    ShowSplashScreen(window.get());
    EXPECT_EQ(window->rootViewController(), SplashScreenController::Instance());
}

TEST_F(SplashTest, LaunchStoryboardMeansNoImageNibOrSplashView)
{
    // A compiled storyboard is a folder, and an empty one is enough here: its presence makes the
    // picture written next go unused.
    ASSERT_EQ(mkdir((m_Bundle + "/LaunchScreen.storyboardc").c_str(), 0755), 0);
    shelluitest::WritePNG(m_Bundle + "/LaunchImage.png", 375, 812);
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->imageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->xibView(), nullptr);
    // The splash object exists but is not put into the window, although its controller becomes the
    // root.
    EXPECT_EQ(SplashScreen::Instance()->superview(), nullptr);
    EXPECT_EQ(window->rootViewController(), SplashScreenController::Instance());
}

TEST_F(SplashTest, MatchingLaunchNibReplacesLaunchImages)
{
    WriteInfo("<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>");
    shelluitest::WriteFile(m_Bundle + "/LaunchScreen-iPhone.nib", "nib");
    shelluitest::WritePNG(m_Bundle + "/LaunchImage.png", 375, 812);
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash->xibView(), nullptr);
    EXPECT_EQ(splash->imageView(), nullptr);
    EXPECT_EQ(splash->xibView()->superview(), splash);
    // Loaded once.
    UIView* nib = splash->xibView();
    // A later orientation update must keep the same view, not load the nib again over it.
    splash->updateOrientation(kPortrait);
    EXPECT_EQ(splash->xibView(), nib);
}

TEST_F(SplashTest, SplashControllerSupportsTheBundlesOrientations)
{
    WriteInfo("<key>UISupportedInterfaceOrientations</key><array>"
              "<string>UIInterfaceOrientationPortrait</string><string>UIInterfaceOrientationLandscapeLeft</string></array>");
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    // Each orientation is one bit, 1 shifted by its number: portrait 2, landscape right 8,
    // landscape left 16.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 2u | 16u);
    HideSplashScreen();

    // A phone before system 11 that is not 736 points tall keeps a portrait
    // app's splash upright: the landscape orientations are dropped.
    const SplashDeviceTraits old = {kSplashIdiomPhone, 10, 375, 667, 2};
    SetSplashDeviceTraitsForTesting(&old);
    ShowSplashScreen(window.get());
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 2u);
}

TEST_F(SplashTest, OrientableSplashFollowsTheRotation)
{
    auto window = MakeWindow();
    ShowSplashScreen(window.get());
    SplashScreenController* controller = SplashScreenController::Instance();
    // Resized with the window, as its autoresizing does.
    SplashScreen::Instance()->setFrame(CGRectMake(0, 0, 812, 375));
    // The controller gets no orientation as an argument, just the new size and a coordinator
    // holding the transform of the turn.
    UIViewControllerTransitionCoordinator coordinator(TransformBetweenOrientations(kPortrait, kLandscapeLeft));
    controller->viewWillTransitionToSize(CGSize{812, 375}, &coordinator);
    coordinator.CompleteTransition();
    EXPECT_EQ(g_ViewInfo.screenOrientation, kLandscapeLeft);
    // The sides have swapped: 812 times 3 is 2436 wide, and 375 times 3 is 1125 high.
    EXPECT_EQ(g_ViewInfo.width, 2436);
    EXPECT_EQ(g_ViewInfo.height, 1125);
}

TEST_F(SplashTest, IndicatorIsShownOnceCentredInItsParent)
{
    UIView parent(CGRectMake(0, 0, 375, 812));
    // A negative style means no indicator.
    ShowActivityIndicator(&parent, -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);

    ShowActivityIndicator(&parent, 1);
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->superview(), &parent);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->contentScaleFactor(), 3.0);
    indicator->layoutSubviews();
    // Half of the parent's size: 375 / 2 is 187.5 and 812 / 2 is 406.
    EXPECT_DOUBLE_EQ(indicator->center().x, 187.5);
    EXPECT_DOUBLE_EQ(indicator->center().y, 406.0);

    // A second call while one is showing changes nothing: the same object stays, and its style is
    // still 1, not 0.
    ShowActivityIndicator(&parent, 0);
    EXPECT_EQ(ActivityIndicator::Instance(), indicator);
    EXPECT_EQ(indicator->activityIndicatorViewStyle(), 1);

    HideActivityIndicator();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_TRUE(parent.subviews().empty());
}

TEST(OrientView, QuarterTurnSwapsTheBoundsAndHalfTurnKeepsThem)
{
    // This test has no fixture, so it sets the process-wide status bar orientation itself and puts
    // it back at the end; turns are measured from it.
    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
    UIViewController controller;
    UIImageView view(CGRectMake(0, 0, 320, 480));
    OrientView(&controller, &view, kLandscapeLeft);
    EXPECT_DOUBLE_EQ(view.bounds().size.width, 480);
    EXPECT_DOUBLE_EQ(view.bounds().size.height, 320);
    // For a rotation, b is the sine and a the cosine, so this gives the angle: a quarter turn, 90
    // degrees.
    EXPECT_NEAR(std::atan2(view.transform().b, view.transform().a), M_PI_2, 1e-12);

    // From there to upside down is another quarter turn.
    OrientView(&controller, &view, kPortraitUpsideDown);
    EXPECT_DOUBLE_EQ(view.bounds().size.width, 320);
    EXPECT_DOUBLE_EQ(view.bounds().size.height, 480);

    UIImageView upright(CGRectMake(0, 0, 320, 480));
    OrientView(&controller, &upright, kPortraitUpsideDown);
    EXPECT_DOUBLE_EQ(upright.bounds().size.width, 320);
    EXPECT_DOUBLE_EQ(upright.bounds().size.height, 480);

    // Inside a landscape interface, landscape content needs no turn.
    SetStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
    UIImageView wide(CGRectMake(0, 0, 480, 320));
    OrientView(&controller, &wide, kLandscapeLeft);
    // Left inside right is not treated as a half turn: the transform stays the identity.
    EXPECT_TRUE(CGAffineTransformIsIdentity(wide.transform()));
    EXPECT_DOUBLE_EQ(wide.bounds().size.width, 480);
    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
}

// A splash that cannot follow the interface (a phone before system 11 that
// is not 736 points) is drawn in one orientation: which one, and what its
// controller supports, follow from the bundle's orientations and whether a
// launch nib is used.
TEST_F(SplashTest, NonOrientableSplashKeepsOneOrientation)
{
    const SplashDeviceTraits old = {kSplashIdiomPhone, 10, 375, 667, 2};
    SetSplashDeviceTraitsForTesting(&old);
    const std::string portrait = "<string>UIInterfaceOrientationPortrait</string>";
    const std::string right = "<string>UIInterfaceOrientationLandscapeRight</string>";
    const std::string left = "<string>UIInterfaceOrientationLandscapeLeft</string>";
    const std::string nib = "<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>";
    // With portrait in the bundle the mask is 2 and the splash stays upright. With landscape alone
    // it depends on the nib: without one both landscapes stay, 8 | 16, and nothing is turned; with
    // one a single landscape is kept, right before left, and the splash makes a quarter turn, plus
    // 90 degrees for right and minus 90 for left.
    struct Case
    {
        std::string orientations;
        bool launchNib;
        UIInterfaceOrientationMask mask;
        // Of the splash inside the portrait interface.
        double angle;
    } cases[] = {
        {portrait + right + left, false, 2, 0.0},
        {right + left, false, 8 | 16, 0.0},
        {right + left, true, 8, M_PI_2},
        {left, true, 16, -M_PI_2},
        {portrait + left, true, 2, 0.0},
    };
    auto window = MakeWindow();
    for (const Case& c : cases)
    {
        // The nib is named in Info.plist but no nib file is written, so the name is enough for
        // these cases. Each row replaces the whole file before its splash is shown.
        WriteInfo("<key>UISupportedInterfaceOrientations</key><array>" + c.orientations + "</array>" +
                  (c.launchNib ? nib : std::string()));
        ShowSplashScreen(window.get());
        EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), c.mask) << c.orientations;
        const CGAffineTransform t = SplashScreen::Instance()->transform();
        EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-12) << c.orientations;
        HideSplashScreen();
    }
}
