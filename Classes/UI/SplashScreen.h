#pragma once
// The launch splash shown from the moment the window appears until the game
// UI replaces it: the app's launch storyboard, a launch nib, or the best
// launch image of the bundle, turned to the interface orientation. The splash
// controller is the window's root while it shows. Main thread only.

#include "Classes/UI/VorlaViewControllerBase.h"
#include "Platform/UIKit/UIImage.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <memory>
#include <string>
#include <vector>

namespace uikit
{
class UIWindow;
}

class SplashScreen : public uikit::UIImageView
{
public:
    explicit SplashScreen(const uikit::CGRect& frame);
    ~SplashScreen() override;

    // Reports the size to the engine and shows the nib or launch image for
    // the orientation.
    void updateOrientation(ScreenOrientation orientation);
    void layoutSubviews() override;
    // Drops the image view and the nib view.
    void FreeSubviews();
    // The splash on screen, or null.
    static SplashScreen* Instance();

    uikit::UIImageView* imageView() const { return m_ImageView.get(); }
    uikit::UIView* xibView() const { return m_XibView.get(); }

private:
    std::unique_ptr<uikit::UIImageView> m_ImageView;
    std::unique_ptr<uikit::UIView> m_XibView;
};

class SplashScreenController : public VorlaViewControllerBase
{
public:
    // Adds the splash's own rotation handling to its class.
    SplashScreenController();

    static uikit::UIViewControllerClass& Class();
    const uikit::UIViewControllerClass& GetClass() const override { return Class(); }

    // Reads the supported orientations, makes the splash and becomes the
    // window's root controller.
    void create(uikit::UIWindow* window);
    bool shouldAutorotate() override { return true; }
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    static SplashScreenController* Instance();
};

void ShowSplashScreen(uikit::UIWindow* window);
void HideSplashScreen();

// Interface idioms.
enum
{
    kSplashIdiomPhone = 0,
    kSplashIdiomPad = 1,
};

// What the splash decides by: the fixed device unless a test sets others.
struct SplashDeviceTraits
{
    int idiom;
    int systemMajorVersion;
    // The main screen in points, and its scale.
    double screenWidth;
    double screenHeight;
    double screenScale;
};
SplashDeviceTraits GetSplashDeviceTraits();
// Null restores the fixed device.
void SetSplashDeviceTraitsForTesting(const SplashDeviceTraits* traits);

// The launch-image names in the order they are tried.
struct LaunchImageQuery
{
    SplashDeviceTraits device;
    ScreenOrientation orientation;
    bool portraitSupported;
    bool landscapeSupported;
};
std::vector<std::string> LaunchImageNames(const LaunchImageQuery& query);

// Each show and hide of the splash and the activity indicator, by function
// name (tests).
void SetSplashTraceForTesting(void (*trace)(const char* step));
void TraceSplashStep(const char* step);
