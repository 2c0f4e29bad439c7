/*
 * Shows the launch picture until the game's interface takes over and keeps it matched to the
 * orientation. ShowSplashScreen makes a controller, whose create reads the bundle's orientations,
 * sets the file-wide flags and builds the splash view; the rotation handlers, updateOrientation
 * and the orientation mask read those flags later, so create has to come first. A launch
 * storyboard leaves the splash view unused; otherwise a nib is preferred to the launch images.
 * HideSplashScreen frees the view at once but keeps the controller until the next show or hide.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace uikit;

namespace
{
// Never torn down at exit: a view's destructor reaches the event source,
// whose own state may be gone by then.
struct SplashObjects
{
    // The controller is handed a bare pointer to this view, so HideSplashScreen clears that
    // pointer before it frees the view.
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<SplashScreenController> controller;
    // A hidden controller the window may still hold as its root until the
    // game UI's controller replaces it.
    std::unique_ptr<SplashScreenController> retired;
};
SplashObjects& Objects()
{
    static SplashObjects* s_Objects = new SplashObjects();
    return *s_Objects;
}

// create sets these four from the bundle's list and may then narrow them for a splash that cannot
// rotate.
bool g_CanRotateToPortrait = false;
bool g_CanRotateToPortraitUpsideDown = false;
// The engine's naming: this one follows the interface's landscape right.
bool g_CanRotateToLandscapeLeft = false;
bool g_CanRotateToLandscapeRight = false;
// When true the picture is chosen anew as a rotation begins; when false the splash is put into
// g_NonOrientableDefaultOrientation once the rotation is over.
bool g_IsOrientable = false;
bool g_UsesLaunchscreen = false;
ScreenOrientation g_NonOrientableDefaultOrientation = kPortrait;

bool g_HasTestTraits = false;
SplashDeviceTraits g_TestTraits;
void (*g_Trace)(const char*) = nullptr;

// Returns an empty string both when the application folder is unknown and when nothing exists at
// the path. A directory counts as existing too.
std::string BundlePathForResource(const char* name, const char* type)
{
    const char* folder = VorlaApplicationDir();
    if (folder == nullptr)
        return std::string();
    std::string path = std::string(folder) + "/" + name + "." + type;
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? path : std::string();
}

bool BundleHasLaunchStoryboard()
{
    return !BundlePathForResource("LaunchScreen", "storyboardc").empty();
}

// Null for an idiom that is neither pad nor phone, which updateOrientation tests before it looks
// for the nib.
const char* NibNameForIdiom(int idiom)
{
    if (idiom == kSplashIdiomPad)
        return "LaunchScreen-iPad";
    if (idiom == kSplashIdiomPhone)
        return "LaunchScreen-iPhone";
    return nullptr;
}

bool PortraitSupported()
{
    return g_CanRotateToPortrait || g_CanRotateToPortraitUpsideDown;
}

bool LandscapeSupported()
{
    return g_CanRotateToLandscapeLeft || g_CanRotateToLandscapeRight;
}

// The orientation decides only if its own family is supported. Landscape in a portrait-only
// application gives "-Portrait", and with neither family supported the result is "-Landscape".
const char* OrientationSuffix(ScreenOrientation o, bool portraitSupported, bool landscapeSupported)
{
    if ((o == kPortrait || o == kPortraitUpsideDown) && portraitSupported)
        return "-Portrait";
    if ((o == kLandscapeLeft || o == kLandscapeRight) && landscapeSupported)
        return "-Landscape";
    return portraitSupported ? "-Portrait" : "-Landscape";
}

void SplashWillTransitionToSize(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // The orientation being left, turned by the transition's transform, gives the one being
    // entered.
    const ScreenOrientation from = static_cast<ScreenOrientation>(UIViewControllerOrientation(self));
    const CGAffineTransform target = coordinator != nullptr ? coordinator->targetTransform() : CGAffineTransform();
    const ScreenOrientation to = OrientationAfterTransform(from, target);
    if (g_IsOrientable && Objects().splash != nullptr)
        Objects().splash->updateOrientation(to);
    // Runs after the transition, or at once without a coordinator. The splash is looked up again
    // here because HideSplashScreen may have freed it in the meantime.
    auto completion = [self]() {
        if (!g_IsOrientable && Objects().splash != nullptr)
            OrientView(self, Objects().splash.get(), g_NonOrientableDefaultOrientation);
    };
    if (coordinator != nullptr)
        coordinator->animateAlongsideTransition(nullptr, completion);
    else
        completion();
    self->SystemViewWillTransitionToSize(size, coordinator);
}

// The same split as for a size transition, spread over two callbacks: an orientable splash changes
// before the rotation, a fixed one is oriented in SplashDidRotate.
void SplashWillRotate(UIViewController* self, UIInterfaceOrientation to, double duration)
{
    if (g_IsOrientable && Objects().splash != nullptr)
        Objects().splash->updateOrientation(ConvertToVorlaScreenOrientation(to));
    self->SystemWillRotateToInterfaceOrientation(to, duration);
}

void SplashDidRotate(UIViewController* self, UIInterfaceOrientation from)
{
    if (!g_IsOrientable && Objects().splash != nullptr)
        OrientView(self, Objects().splash.get(), g_NonOrientableDefaultOrientation);
    self->SystemDidRotateFromInterfaceOrientation(from);
}
} // namespace

SplashDeviceTraits GetSplashDeviceTraits()
{
    if (g_HasTestTraits)
        return g_TestTraits;
    const UIScreen& screen = UIScreen::mainScreen();
    const CGRect bounds = screen.bounds();
    // The fixed device: a phone on system 12.
    return SplashDeviceTraits{kSplashIdiomPhone, 12, bounds.size.width, bounds.size.height, screen.scale()};
}

void SetSplashDeviceTraitsForTesting(const SplashDeviceTraits* traits)
{
    // The traits are copied, so the caller's need not outlive the call; null goes back to the real
    // screen.
    g_HasTestTraits = traits != nullptr;
    if (traits != nullptr)
        g_TestTraits = *traits;
}

void SetSplashTraceForTesting(void (*trace)(const char* step))
{
    g_Trace = trace;
}

void TraceSplashStep(const char* step)
{
    if (g_Trace != nullptr)
        g_Trace(step);
}

// Lists candidates from the most specific to the plain "LaunchImage", and the caller takes the
// first that loads. A 375 by 667 phone at scale 2 gives "LaunchImage-800-667h@2x",
// "LaunchImage~667h", "LaunchImage@2x" and "LaunchImage".
std::vector<std::string> LaunchImageNames(const LaunchImageQuery& query)
{
    const SplashDeviceTraits& device = query.device;
    const char* p7 = device.systemMajorVersion >= 7 ? "-700" : "";
    const char* suffix = OrientationSuffix(query.orientation, query.portraitSupported, query.landscapeSupported);
    const float s = static_cast<float>(device.screenScale);
    const double w = device.screenWidth;
    const double h = device.screenHeight;
    std::vector<std::string> names;
    auto add = [&names](const core::string& name) { names.emplace_back(name.c_str()); };

    if (device.idiom == kSplashIdiomPad)
    {
        // The scale is capped at 2, so a larger one still asks for "@2x". In portrait at scale 2
        // on system 7 or later the name is "LaunchImage-700-Portrait@2x~ipad".
        add(Format("LaunchImage%s%s%s~ipad", p7, suffix, std::min(s, 2.0f) > 1.0f ? "@2x" : ""));
        add("LaunchImage");
        return names;
    }
    // Each size is compared with both sides, so the match holds whichever way round the screen's
    // width and height are given.
    if (h == 568 || w == 568)
    {
        add(Format("LaunchImage%s-568h@2x", p7));
        add("LaunchImage~568h");
    }
    else if (h == 667 || w == 667)
    {
        // A screen below this size's usual scale tries the unscaled name first and then the scaled
        // one as well.
        if (s < 2)
            add("LaunchImage-800-667h");
        add("LaunchImage-800-667h@2x");
        add("LaunchImage~667h");
    }
    else if (h == 736 || w == 736)
    {
        if (s < 3)
            add(Format("LaunchImage-800%s-736h", suffix));
        add(Format("LaunchImage-800%s-736h@3x", suffix));
        add("LaunchImage~736h");
    }
    else if (h == 812 || w == 812)
    {
        if (s < 3)
            add(Format("LaunchImage-1100%s-2436h", suffix));
        add(Format("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (s > 1)
        add("LaunchImage@2x");
    add("LaunchImage");
    return names;
}

SplashScreen::SplashScreen(const CGRect& frame) : UIImageView(frame) {}

SplashScreen::~SplashScreen()
{
    FreeSubviews();
}

SplashScreen* SplashScreen::Instance()
{
    return Objects().splash.get();
}

void SplashScreen::updateOrientation(ScreenOrientation orientation)
{
    // The size is reported in pixels, with fractions cut off: 375 points at scale 2 become 750.
    // This comes before the early returns, so the engine learns of the new size whatever the
    // splash shows.
    const double scale = VorlaScreenScaleFactor(UIScreen::mainScreen());
    const CGRect b = bounds();
    VorlaReportResizeView(static_cast<unsigned>(b.size.width * scale), static_cast<unsigned>(b.size.height * scale),
                          orientation);
    ReportSafeAreaChangeForView(this);

    if (BundleHasLaunchStoryboard())
        return;

    const SplashDeviceTraits device = GetSplashDeviceTraits();
    const char* nib = NibNameForIdiom(device.idiom);
    // The nib file has to exist and create has to have matched its name with the configured launch
    // screen; otherwise the launch images are used.
    if (nib != nullptr && !BundlePathForResource(nib, "nib").empty() && g_UsesLaunchscreen)
    {
        // Built once. Later orientation changes only resize it, through layoutSubviews.
        if (m_XibView == nullptr)
        {
            // The nib's first top-level object: a view over the screen.
            m_XibView = std::make_unique<UIView>(CGRectMake(0.0, 0.0, device.screenWidth, device.screenHeight));
            addSubview(m_XibView.get());
        }
        return;
    }

    const std::vector<std::string> names =
        LaunchImageNames(LaunchImageQuery{device, orientation, PortraitSupported(), LandscapeSupported()});
    std::shared_ptr<UIImage> image;
    // All names are first tried as named images. Files in the bundle come only in the second pass,
    // so a named image late in the list wins over a file for an earlier name.
    for (const std::string& name : names)
    {
        if ((image = UIImage::imageNamed(name)) != nullptr)
            break;
    }
    if (image == nullptr)
    {
        for (const std::string& name : names)
        {
            if ((image = UIImage::imageNamed(name)) != nullptr)
                break;
            if ((image = UIImage::imageWithContentsOfFile(BundlePathForResource(name.c_str(), "png"))) != nullptr)
                break;
        }
    }
    // With nothing found, a picture set by an earlier call stays up.
    if (image == nullptr)
        return;
    if (m_ImageView == nullptr)
    {
        m_ImageView = std::make_unique<UIImageView>(image);
        addSubview(m_ImageView.get());
    }
    else
        m_ImageView->setImage(image);
}

void SplashScreen::layoutSubviews()
{
    // Either child fills the whole splash, and before updateOrientation has made one there is
    // nothing to lay out.
    if (m_XibView != nullptr)
        m_XibView->setFrame(bounds());
    else if (m_ImageView != nullptr)
        m_ImageView->setFrame(bounds());
}

// May run twice, from HideSplashScreen and again from the destructor; the second time the pointers
// are already null.
void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreenController::SplashScreenController()
{
    // The handlers are attached to the class rather than to this object, which is why they find
    // the splash through Objects().
    AddViewControllerRotationHandling(Class(), &SplashWillRotate, &SplashDidRotate, &SplashWillTransitionToSize);
}

UIViewControllerClass& SplashScreenController::Class()
{
    static UIViewControllerClass s_Class("SplashScreenController", &VorlaViewControllerBase::Class());
    return s_Class;
}

SplashScreenController* SplashScreenController::Instance()
{
    return Objects().controller.get();
}

void SplashScreenController::create(UIWindow* window)
{
    const SplashDeviceTraits device = GetSplashDeviceTraits();
    const foundation::PropertyListValue* orientations = VorlaBundleInfoValue("UISupportedInterfaceOrientations");
    // A missing key or a value that is not an array counts as nothing listed, and items that are
    // not strings are skipped.
    auto listed = [orientations](const char* name) {
        if (orientations == nullptr || orientations->kind != foundation::PropertyListValue::kArray)
            return false;
        for (const foundation::PropertyListValue& item : orientations->items)
        {
            if (item.kind == foundation::PropertyListValue::kString && item.text == name)
                return true;
        }
        return false;
    };
    g_CanRotateToPortrait = listed("UIInterfaceOrientationPortrait");
    g_CanRotateToPortraitUpsideDown = listed("UIInterfaceOrientationPortraitUpsideDown");
    // The landscape names cross over: a bundle listing only UIInterfaceOrientationLandscapeRight
    // sets g_CanRotateToLandscapeLeft. supportedInterfaceOrientations crosses them back, so both
    // places have to change together.
    g_CanRotateToLandscapeLeft = listed("UIInterfaceOrientationLandscapeRight");
    g_CanRotateToLandscapeRight = listed("UIInterfaceOrientationLandscapeLeft");

    // A 375 by 667 phone on system 10 is fixed, while a 414 by 736 phone on the same system, a
    // pad, or a phone on system 11 is orientable.
    g_IsOrientable = device.screenWidth == 736 || device.screenHeight == 736 || device.idiom != kSplashIdiomPhone ||
                     device.systemMajorVersion >= 11;

    const char* launchScreen = iphone::GetLaunchScreenXib();
    const char* nib = device.idiom == kSplashIdiomPhone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    // The configured name must equal the one for this idiom, so a pad configured with
    // "LaunchScreen-iPhone" does not use the launch screen.
    g_UsesLaunchscreen = launchScreen != nullptr && device.systemMajorVersion >= 8 && std::strcmp(launchScreen, nib) == 0;

    // A fixed splash stands in portrait unless a launch screen is used and the bundle allows no
    // portrait; the block below may still change this to landscape right.
    g_NonOrientableDefaultOrientation =
        g_UsesLaunchscreen && !g_CanRotateToPortrait && !g_CanRotateToPortraitUpsideDown ? kLandscapeLeft : kPortrait;

    Objects().splash = std::make_unique<SplashScreen>(CGRectMake(0.0, 0.0, device.screenWidth, device.screenHeight));
    Objects().splash->setContentScaleFactor(device.screenScale);

    if (!g_IsOrientable)
    {
        // A fixed splash keeps one family, and portrait wins. With both landscape flags cleared
        // here, the next test does not apply.
        if (g_CanRotateToPortrait || g_CanRotateToPortraitUpsideDown)
            g_CanRotateToLandscapeLeft = g_CanRotateToLandscapeRight = false;
        if (g_CanRotateToLandscapeRight && g_UsesLaunchscreen)
        {
            // Only one landscape side is kept. If both are allowed, left stays and matches the
            // default set above; if only right is allowed, the default moves to right.
            if (g_CanRotateToLandscapeLeft)
                g_CanRotateToLandscapeRight = false;
            else
                g_NonOrientableDefaultOrientation = kLandscapeRight;
        }
    }

    window->setRootViewController(this);

    // With a storyboard the splash view still exists, so Instance() answers it, but it is not
    // placed in the window here.
    if (!BundleHasLaunchStoryboard())
    {
        setView(Objects().splash.get());
        window->addSubview(Objects().splash.get());
        window->bringSubviewToFront(Objects().splash.get());
        const ScreenOrientation o = static_cast<ScreenOrientation>(UIViewControllerOrientation(this));
        // The content is chosen for the current orientation before the view is oriented. A fixed
        // splash is then put into its default orientation, whatever the controller reports.
        Objects().splash->updateOrientation(o);
        OrientView(this, Objects().splash.get(), g_IsOrientable ? o : g_NonOrientableDefaultOrientation);
    }
}

// Reads the flags as create left them, so a fixed splash offers the narrowed set and not the
// bundle's full list.
UIInterfaceOrientationMask SplashScreenController::supportedInterfaceOrientations()
{
    UIInterfaceOrientationMask mask = 0;
    if (g_CanRotateToPortrait)
        mask |= UIInterfaceOrientationMaskPortrait;
    if (g_CanRotateToPortraitUpsideDown)
        mask |= UIInterfaceOrientationMaskPortraitUpsideDown;
    if (g_CanRotateToLandscapeLeft)
        mask |= UIInterfaceOrientationMaskLandscapeRight;
    if (g_CanRotateToLandscapeRight)
        mask |= UIInterfaceOrientationMaskLandscapeLeft;
    return mask;
}

void ShowSplashScreen(UIWindow* window)
{
    TraceSplashStep("ShowSplashScreen");
    // A launch storyboard names its own controller; this shell's is the
    // splash controller either way. An earlier one may still be the window's
    // root: it goes only once the new one has replaced it.
    std::unique_ptr<SplashScreenController> previous = std::move(Objects().controller);
    Objects().controller = std::make_unique<SplashScreenController>();
    Objects().controller->create(window);
    window->makeKeyAndVisible();
    previous.reset();
    // A controller kept by HideSplashScreen can go now that the window has a new root.
    Objects().retired.reset();
}

void HideSplashScreen()
{
    TraceSplashStep("HideSplashScreen");
    if (Objects().splash != nullptr)
    {
        // The splash leaves the window before its children are freed, and the controller lets go
        // of it before the view itself is destroyed.
        Objects().splash->removeFromSuperview();
        Objects().splash->FreeSubviews();
    }
    if (Objects().controller != nullptr)
        Objects().controller->setView(nullptr);
    Objects().splash.reset();
    // Moved rather than destroyed because of the window's root, so
    // SplashScreenController::Instance() answers null from here on while the object lives. Another
    // hide without a show in between moves in a null pointer and frees it.
    Objects().retired = std::move(Objects().controller);
}
