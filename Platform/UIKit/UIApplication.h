#pragma once
// The application object and its delegate. The stand-in plays the system's
// part: it creates the delegate from its registered class name, launches
// it, makes it active, turns the main run loop, and on a frame limit, a
// stop request, the window closed, or an idle headless run plays resign, background and
// terminate. Tests drive the same transitions one by one. Main thread only.

#include "Platform/Foundation/LocalNotification.h"
#include "Platform/UIKit/UIInterfaceOrientation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace foundation
{
struct PropertyListValue;
}

namespace uikit
{
class UIWindow;
// Numerically the platform's values.
enum UIApplicationState
{
    kUIApplicationStateActive = 0,
    kUIApplicationStateInactive = 1,
    kUIApplicationStateBackground = 2,
};

class UIApplication;

// Why the system launched the application.
struct UIApplicationLaunchOptions
{
    // The local notification the user opened the application from.
    std::optional<foundation::LocalNotification> localNotification;
};

class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() {}
    virtual bool WillFinishLaunchingWithOptions(UIApplication&, const UIApplicationLaunchOptions&) { return true; }
    virtual bool DidFinishLaunchingWithOptions(UIApplication&, const UIApplicationLaunchOptions&) { return true; }
    virtual void DidBecomeActive(UIApplication&) {}
    virtual void WillResignActive(UIApplication&) {}
    virtual void DidEnterBackground(UIApplication&) {}
    virtual void WillEnterForeground(UIApplication&) {}
    virtual void DidReceiveMemoryWarning(UIApplication&) {}
    virtual void WillTerminate(UIApplication&) {}
    // Null texts and annotation are absent values.
    virtual bool OpenURL(UIApplication&, const char* url, const char* sourceApplication,
                         const foundation::PropertyListValue* annotation)
    {
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return false;
    }
    virtual void DidReceiveLocalNotification(UIApplication&, const foundation::LocalNotification&) {}
    virtual UIInterfaceOrientationMask SupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*)
    {
        return UIInterfaceOrientationMaskAll;
    }
    virtual void WillChangeStatusBarOrientation(UIApplication&, UIInterfaceOrientation, double duration)
    {
        (void)duration;
    }
};

typedef std::unique_ptr<UIApplicationDelegate> (*DelegateFactory)();
// The class UIApplicationMain creates by name.
void RegisterDelegateClass(const char* name, DelegateFactory factory);

// How the stand-in system runs the application.
struct UIApplicationOptions
{
    // After this many display-link frames: resign, background, terminate.
    // Negative: no limit.
    int64_t frameLimit = -1;
    // Headless runs with a frame limit let the display link run free.
    bool headless = true;
    // Handed to the delegate's launch.
    UIApplicationLaunchOptions launchOptions;
};

class UIApplication
{
public:
    static UIApplication& Shared();

    UIApplicationState GetApplicationState() const { return m_State; }
    bool IsIgnoringInteractionEvents() const { return m_IgnoringInteractionEvents; }
    void SetIgnoringInteractionEvents(bool ignoring) { m_IgnoringInteractionEvents = ignoring; }
    // Shown until hidden.
    bool IsStatusBarHidden() const { return m_StatusBarHidden; }
    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    UIApplicationDelegate* GetDelegate() const { return m_Delegate; }
    const UIApplicationOptions& GetOptions() const { return m_Options; }

    // The system's transitions, each calling the delegate as the platform
    // does, then posting its notification (the application as sender).
    // Launch: will-finish, did-finish; the application is then inactive.
    bool Launch(UIApplicationDelegate& delegate, const UIApplicationOptions& options);
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    // The delegate hears of it once; the application is not running afterwards.
    void Terminate();

    // Asks the run loop to end: the application then resigns, goes to the
    // background and terminates.
    void RequestStop() { m_StopRequested = true; }
    // Becomes active, then turns the main run loop until the frame limit, a
    // stop request, or (headless with a frame limit) nothing left to run;
    // then resign, background, terminate. Returns the exit status 0.
    int Run();

    // Forgets the delegate and the state (tests).
    void Reset();

private:
    bool ShouldEndRun();

    UIApplicationDelegate* m_Delegate = nullptr;
    UIApplicationOptions m_Options;
    UIApplicationState m_State = kUIApplicationStateInactive;
    bool m_Running = false;
    bool m_IgnoringInteractionEvents = false;
    bool m_StatusBarHidden = false;
    bool m_StopRequested = false;
};

// Creates the delegate of the registered class, launches and runs the
// application. 1 with a message on stderr when the class is unknown.
int UIApplicationMain(int argc, char** argv, const char* delegateClassName, const UIApplicationOptions& options);
} // namespace uikit
