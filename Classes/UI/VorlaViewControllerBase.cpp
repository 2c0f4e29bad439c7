#include "Classes/UI/VorlaViewControllerBase.h"

#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaSettings.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewAnimation.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"


using namespace uikit;

namespace
{
int g_StatusBarHidden = -1;
int g_StatusBarStyle = -1;

// NSString-style: a leading Y, y, T, t or non-zero digit is true.
bool BoolValue(const foundation::PropertyListValue& value)
{
    switch (value.kind)
    {
        case foundation::PropertyListValue::kBoolean: return value.boolean;
        case foundation::PropertyListValue::kInteger: return value.integer != 0;
        case foundation::PropertyListValue::kReal: return value.real != 0.0;
        case foundation::PropertyListValue::kString:
        {
            const char* s = value.text.c_str();
            while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
                ++s;
            if (*s == '+' || *s == '-')
                ++s;
            while (*s == '0')
                ++s;
            return *s == 'Y' || *s == 'y' || *s == 'T' || *s == 't' || (*s >= '1' && *s <= '9');
        }
        default: return false;
    }
}

VorlaAppControllerViewHandling* App()
{
    return GetAppControllerViewHandling();
}

bool Supports(UIInterfaceOrientationMask mask, UIInterfaceOrientation o)
{
    return (mask & (UIInterfaceOrientationMask(1) << o)) != 0;
}

void LockedWillAppear(UIInterfaceOrientation orientation)
{
    if (VorlaAppControllerViewHandling* app = App())
        app->updateAppOrientation(orientation);
}
} // namespace

void ResetViewControllerInfoCaches()
{
    g_StatusBarHidden = -1;
    g_StatusBarStyle = -1;
}

VorlaViewControllerBase::VorlaViewControllerBase()
{
    AddViewControllerDefaultRotationHandling(Class());
}

UIViewControllerClass& VorlaViewControllerBase::Class()
{
    static UIViewControllerClass s_Class("VorlaViewControllerBase", &UIViewController::Class());
    return s_Class;
}

bool VorlaViewControllerBase::prefersStatusBarHidden()
{
    if (g_StatusBarHidden < 0)
    {
        const foundation::PropertyListValue* value = VorlaBundleInfoValue("UIStatusBarHidden");
        g_StatusBarHidden = value == nullptr || BoolValue(*value) ? 1 : 0;
    }
    return g_StatusBarHidden != 0;
}

UIStatusBarStyle VorlaViewControllerBase::preferredStatusBarStyle()
{
    if (g_StatusBarStyle < 0)
    {
        const char* style = VorlaBundleInfoString("UIStatusBarStyle");
        g_StatusBarStyle = style != nullptr && std::string(style) == "UIStatusBarStyleLightContent"
                               ? UIStatusBarStyleLightContent
                               : UIStatusBarStyleDefault;
    }
    return static_cast<UIStatusBarStyle>(g_StatusBarStyle);
}

UIRectEdge VorlaViewControllerBase::preferredScreenEdgesDeferringSystemGestures()
{
    UIRectEdge edges = UIRectEdgeNone;
    if (VorlaGetDeferSystemGesturesTopEdge())
        edges |= UIRectEdgeTop;
    if (VorlaGetDeferSystemGesturesLeftEdge())
        edges |= UIRectEdgeLeft;
    if (VorlaGetDeferSystemGesturesBottomEdge())
        edges |= UIRectEdgeBottom;
    if (VorlaGetDeferSystemGesturesRightEdge())
        edges |= UIRectEdgeRight;
    return edges;
}

bool VorlaViewControllerBase::prefersHomeIndicatorAutoHidden()
{
    return VorlaGetHideHomeButton() != 0;
}

void VorlaViewControllerBase::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    AppController_SendVorlaViewControllerNotification(kVorlaViewWillLayoutSubviews);
}

void VorlaViewControllerBase::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    AppController_SendVorlaViewControllerNotification(kVorlaViewDidLayoutSubviews);
}

void VorlaViewControllerBase::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    AppController_SendVorlaViewControllerNotification(kVorlaViewWillAppear);
}

void VorlaViewControllerBase::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    AppController_SendVorlaViewControllerNotification(kVorlaViewDidAppear);
}

void VorlaViewControllerBase::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    AppController_SendVorlaViewControllerNotification(kVorlaViewWillDisappear);
}

void VorlaViewControllerBase::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    AppController_SendVorlaViewControllerNotification(kVorlaViewDidDisappear);
}

UIInterfaceOrientationMask VorlaDefaultViewController::supportedInterfaceOrientations()
{
    if (!ViewInfo_ShouldAutorotate())
        foundation::HandleAssertionFailure("VorlaDefaultViewController should be used only if vorla is set to autorotate");
    return EnabledAutorotationInterfaceOrientations();
}

UIInterfaceOrientationMask VorlaPortraitOnlyViewController::supportedInterfaceOrientations()
{
    return UIInterfaceOrientationMaskPortrait;
}

void VorlaPortraitOnlyViewController::viewWillAppear(bool animated)
{
    LockedWillAppear(UIInterfaceOrientationPortrait);
    VorlaViewControllerBase::viewWillAppear(animated);
}

UIInterfaceOrientationMask VorlaPortraitUpsideDownOnlyViewController::supportedInterfaceOrientations()
{
    return UIInterfaceOrientationMaskPortraitUpsideDown;
}

void VorlaPortraitUpsideDownOnlyViewController::viewWillAppear(bool animated)
{
    LockedWillAppear(UIInterfaceOrientationPortraitUpsideDown);
    VorlaViewControllerBase::viewWillAppear(animated);
}

UIInterfaceOrientationMask VorlaLandscapeLeftOnlyViewController::supportedInterfaceOrientations()
{
    return UIInterfaceOrientationMaskLandscapeLeft;
}

void VorlaLandscapeLeftOnlyViewController::viewWillAppear(bool animated)
{
    LockedWillAppear(UIInterfaceOrientationLandscapeLeft);
    VorlaViewControllerBase::viewWillAppear(animated);
}

UIInterfaceOrientationMask VorlaLandscapeRightOnlyViewController::supportedInterfaceOrientations()
{
    return UIInterfaceOrientationMaskLandscapeRight;
}

void VorlaLandscapeRightOnlyViewController::viewWillAppear(bool animated)
{
    LockedWillAppear(UIInterfaceOrientationLandscapeRight);
    VorlaViewControllerBase::viewWillAppear(animated);
}

UIInterfaceOrientationMask EnabledAutorotationInterfaceOrientations()
{
    UIInterfaceOrientationMask mask = 0;
    for (int o = kPortrait; o <= kLandscapeRight; ++o)
    {
        if (ViewInfo_IsOrientationEnabled(static_cast<ScreenOrientation>(o)))
            mask |= UIInterfaceOrientationMask(1) << o;
    }
    return mask;
}

extern "C" void VorlaNotifyAutoOrientationChange()
{
    if (VorlaAppControllerViewHandling* app = App())
        app->forceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
}

void AddViewControllerRotationHandling(UIViewControllerClass& controllerClass, WillRotateMethod willRotate,
                                       DidRotateMethod didRotate, TransitionToSizeMethod transitionToSize)
{
    // The fixed system is past the one that brought size transitions.
    if (transitionToSize != nullptr)
    {
        controllerClass.AddTransitionToSizeMethod(transitionToSize);
        return;
    }
    if (willRotate != nullptr)
        controllerClass.AddWillRotateMethod(willRotate);
    if (didRotate != nullptr)
        controllerClass.AddDidRotateMethod(didRotate);
}

void AddViewControllerDefaultRotationHandling(UIViewControllerClass& controllerClass)
{
    AddViewControllerRotationHandling(controllerClass, &DefaultWillRotateToInterfaceOrientation,
                                      &DefaultDidRotateFromInterfaceOrientation, &DefaultViewWillTransitionToSize);
}

void DefaultViewWillTransitionToSize(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    const ScreenOrientation from = ConvertToVorlaScreenOrientation(self->interfaceOrientation());
    const CGAffineTransform target = coordinator != nullptr ? coordinator->targetTransform() : CGAffineTransform();
    const ScreenOrientation to = OrientationAfterTransform(from, target);
    if (Supports(self->supportedInterfaceOrientations(), ConvertToIosScreenOrientation(to)))
    {
        SetViewAnimationsEnabled(VorlaUseAnimatedAutorotation() != 0);
        KeyboardDelegate::StartReorientation();
        if (VorlaAppControllerViewHandling* app = App())
            app->interfaceWillChangeOrientationTo(ConvertToIosScreenOrientation(to));
        auto completion = [self, from]() {
            if (self->view() != nullptr)
                self->view()->setNeedsLayout();
            if (VorlaAppControllerViewHandling* app = App())
                app->interfaceDidChangeOrientationFrom(ConvertToIosScreenOrientation(from));
            KeyboardDelegate::FinishReorientation();
            SetViewAnimationsEnabled(true);
        };
        // Without a coordinator there is no transition to wait for; the
        // rotation still has to be finished.
        if (coordinator != nullptr)
            coordinator->animateAlongsideTransition(nullptr, completion);
        else
            completion();
    }
    self->SystemViewWillTransitionToSize(size, coordinator);
}

void DefaultWillRotateToInterfaceOrientation(UIViewController* self, UIInterfaceOrientation to, double duration)
{
    SetViewAnimationsEnabled(VorlaUseAnimatedAutorotation() != 0);
    if (VorlaAppControllerViewHandling* app = App())
        app->interfaceWillChangeOrientationTo(to);
    KeyboardDelegate::StartReorientation();
    AppController_SendVorlaViewControllerNotification(kVorlaInterfaceWillChangeOrientation);
    self->SystemWillRotateToInterfaceOrientation(to, duration);
}

void DefaultDidRotateFromInterfaceOrientation(UIViewController* self, UIInterfaceOrientation from)
{
    if (self->view() != nullptr)
        self->view()->layoutSubviews();
    if (VorlaAppControllerViewHandling* app = App())
        app->interfaceDidChangeOrientationFrom(from);
    KeyboardDelegate::FinishReorientation();
    SetViewAnimationsEnabled(true);
    AppController_SendVorlaViewControllerNotification(kVorlaInterfaceDidChangeOrientation);
    self->SystemDidRotateFromInterfaceOrientation(from);
}
