/*
 * Keeps a registry of delegate factories and drives one shared application through its life.
 * UIApplicationMain finds the factory by name, then calls Launch and, if the delegate accepts,
 * Run, which turns the main run loop until ShouldEndRun or an idle headless run ends it. The state
 * transitions share one pattern: check m_Running and m_State, store the new state, call the
 * delegate, post the notification. Delegate and observers therefore both read the new state, and a
 * repeated call does nothing.
 */
#include "Platform/UIKit/UIApplication.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace uikit
{
namespace
{
// After the delegate, observers hear of the transition, the application as sender.
void PostLifeCycle(const char* name, UIApplication* application)
{
    foundation::NotificationCenter::Default().Post(name, application);
}

struct DelegateClass
{
    std::string name;
    DelegateFactory factory;
};

std::vector<DelegateClass>& DelegateClasses()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // finds a constructed vector, whatever the order.
    static std::vector<DelegateClass> s_Classes;
    return s_Classes;
}
} // namespace

void RegisterDelegateClass(const char* name, DelegateFactory factory)
{
    // A name registered twice keeps its one entry and takes the newer factory, so the lookup in
    // UIApplicationMain never meets a stale one.
    for (DelegateClass& entry : DelegateClasses())
    {
        if (entry.name == name)
        {
            entry.factory = factory;
            return;
        }
    }
    DelegateClasses().push_back(DelegateClass{name, factory});
}

UIApplication& UIApplication::Shared()
{
    static UIApplication s_Application;
    return s_Application;
}

bool UIApplication::Launch(UIApplicationDelegate& delegate, const UIApplicationOptions& options)
{
    // Everything is stored before the delegate is called, so its launch methods can already read
    // the options, the inactive state or ask for a stop.
    m_Delegate = &delegate;
    m_Options = options;
    m_State = kUIApplicationStateInactive;
    m_Running = true;
    m_StopRequested = false;
    RunLoop::Main().SetFreeRunning(options.headless && options.frameLimit >= 0);
    // The || stops at the first refusal: if will-finish returns false, did-finish is not called,
    // and either refusal skips the notification.
    if (!delegate.WillFinishLaunchingWithOptions(*this, options.launchOptions)
        || !delegate.DidFinishLaunchingWithOptions(*this, options.launchOptions))
        return false;
    PostLifeCycle(foundation::kApplicationDidFinishLaunchingNotification, this);
    return true;
}

void UIApplication::BecomeActive()
{
    if (!m_Running || m_State == kUIApplicationStateActive)
        return;
    m_State = kUIApplicationStateActive;
    m_Delegate->DidBecomeActive(*this);
    PostLifeCycle(foundation::kApplicationDidBecomeActiveNotification, this);
}

void UIApplication::ResignActive()
{
    if (!m_Running || m_State != kUIApplicationStateActive)
        return;
    m_State = kUIApplicationStateInactive;
    m_Delegate->WillResignActive(*this);
    PostLifeCycle(foundation::kApplicationWillResignActiveNotification, this);
}

void UIApplication::EnterBackground()
{
    if (!m_Running || m_State == kUIApplicationStateBackground)
        return;
    // An active application resigns first, so the delegate hears both steps in order; from
    // inactive this call does nothing.
    ResignActive();
    m_State = kUIApplicationStateBackground;
    m_Delegate->DidEnterBackground(*this);
    PostLifeCycle(foundation::kApplicationDidEnterBackgroundNotification, this);
}

void UIApplication::EnterForeground()
{
    if (!m_Running || m_State != kUIApplicationStateBackground)
        return;
    // Returning from the background only reaches inactive; BecomeActive is a separate step.
    m_State = kUIApplicationStateInactive;
    m_Delegate->WillEnterForeground(*this);
    PostLifeCycle(foundation::kApplicationWillEnterForegroundNotification, this);
}

void UIApplication::ReceiveMemoryWarning()
{
    if (m_Running)
        m_Delegate->DidReceiveMemoryWarning(*this);
}

void UIApplication::Terminate()
{
    if (!m_Running)
        return;
    // Cleared before the delegate is called, so a Terminate made from inside WillTerminate returns
    // at the check above.
    m_Running = false;
    m_Delegate->WillTerminate(*this);
    PostLifeCycle(foundation::kApplicationWillTerminateNotification, this);
}

bool UIApplication::ShouldEndRun()
{
    // The window's user closing it counts as a stop.
    if (m_StopRequested || !m_Running || IsQuitRequested())
        return true;
    RunLoop& runLoop = RunLoop::Main();
    // The sign is tested before the cast, since -1 would turn into a huge unsigned limit. A limit
    // of 3 ends the run once three frames have fired; a limit of 0 ends it before the first turn.
    if (m_Options.frameLimit >= 0 && runLoop.GetFramesFired() >= static_cast<uint64_t>(m_Options.frameLimit))
        return true;
    return false;
}

int UIApplication::Run()
{
    RunLoop& runLoop = RunLoop::Main();
    // Does nothing if the application is already active, so a caller may activate it before Run.
    BecomeActive();
    while (!ShouldEndRun())
    {
        const bool didSomething = runLoop.RunOnce();
        // With a frame limit and no window nothing can ever wake an idle run
        // loop: the run is over.
        if (!didSomething && m_Options.headless && m_Options.frameLimit >= 0 && !runLoop.HasPendingWork())
            break;
    }
    // A Terminate during the loop has already told the delegate, so the closing sequence is
    // skipped.
    if (!m_Running)
        return 0;
    ResignActive();
    // Blocks the resign queued on the main queue run before the background.
    runLoop.RunPostedWork();
    EnterBackground();
    Terminate();
    return 0;
}

void UIApplication::Reset()
{
    // Only clears fields: no delegate method is called and no notification is posted. The
    // registered classes stay.
    m_Delegate = nullptr;
    m_Options = UIApplicationOptions();
    m_State = kUIApplicationStateInactive;
    m_Running = false;
    m_IgnoringInteractionEvents = false;
    m_StatusBarHidden = false;
    m_StopRequested = false;
}

int UIApplicationMain(int argc, char** argv, const char* delegateClassName, const UIApplicationOptions& options)
{
    (void)argc;
    (void)argv;
    for (const DelegateClass& entry : DelegateClasses())
    {
        if (std::strcmp(entry.name.c_str(), delegateClassName) != 0)
            continue;
        std::unique_ptr<UIApplicationDelegate> delegate = entry.factory();
        UIApplication& application = UIApplication::Shared();
        if (!application.Launch(*delegate, options))
            return 0;
        const int status = application.Run();
        // The process ends with the delegate alive, as on the platform.
        delegate.release();
        return status;
    }
    std::fprintf(stderr, "UIApplicationMain: no delegate class named %s\n", delegateClassName);
    return 1;
}
} // namespace uikit
