/*
 * Connects plug-in objects to the notification centre and passes render events on to groups of
 * delegates. A listener reports a bit mask of the methods it implements; registration walks a
 * table of bit, notification name and method, and adds an observer for each bit that is set. A
 * render delegate registers itself this way once the main display is ready. The array delegate
 * uses the same masks to decide which of its elements receive a call.
 */
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"

const char* const kVorlaViewWillLayoutSubviews = "kVorlaViewWillLayoutSubviews";
const char* const kVorlaViewDidLayoutSubviews = "kVorlaViewDidLayoutSubviews";
const char* const kVorlaViewWillDisappear = "kVorlaViewWillDisappear";
const char* const kVorlaViewDidDisappear = "kVorlaViewDidDisappear";
const char* const kVorlaViewWillAppear = "kVorlaViewWillAppear";
const char* const kVorlaViewDidAppear = "kVorlaViewDidAppear";
const char* const kVorlaInterfaceWillChangeOrientation = "kVorlaInterfaceWillChangeOrientation";
const char* const kVorlaInterfaceDidChangeOrientation = "kVorlaInterfaceDidChangeOrientation";

namespace
{
    // Calls through these member pointers are still virtual, so the tables can name the base
    // methods and reach the listener's overrides.
    typedef void (LifeCycleListener::*LifeCycleMethod)(const foundation::Notification&);
    typedef void (VorlaViewControllerListener::*ViewControllerMethod)(const foundation::Notification&);

    // One row ties a mask bit to a notification and its handler. The name is held by address and
    // read at registration, so this table does not depend on the names, defined elsewhere, being
    // initialised first.
    struct LifeCycleRow
    {
        uint32_t bit;
        const char* const* name;
        LifeCycleMethod method;
    };
    const LifeCycleRow kLifeCycleRows[] = {
        {LifeCycleListener::kDidFinishLaunching, &foundation::kApplicationDidFinishLaunchingNotification, &LifeCycleListener::didFinishLaunching},
        {LifeCycleListener::kDidBecomeActive, &foundation::kApplicationDidBecomeActiveNotification, &LifeCycleListener::didBecomeActive},
        {LifeCycleListener::kWillResignActive, &foundation::kApplicationWillResignActiveNotification, &LifeCycleListener::willResignActive},
        {LifeCycleListener::kDidEnterBackground, &foundation::kApplicationDidEnterBackgroundNotification, &LifeCycleListener::didEnterBackground},
        {LifeCycleListener::kWillEnterForeground, &foundation::kApplicationWillEnterForegroundNotification, &LifeCycleListener::willEnterForeground},
        {LifeCycleListener::kWillTerminate, &foundation::kApplicationWillTerminateNotification, &LifeCycleListener::willTerminate},
    };

    struct ViewControllerRow
    {
        uint32_t bit;
        const char* const* name;
        ViewControllerMethod method;
    };
    // A new view controller method needs its bit, its name and its row here. Registration and
    // removal both walk this table, so one row serves both.
    const ViewControllerRow kViewControllerRows[] = {
        {VorlaViewControllerListener::kViewWillLayoutSubviews, &kVorlaViewWillLayoutSubviews, &VorlaViewControllerListener::viewWillLayoutSubviews},
        {VorlaViewControllerListener::kViewDidLayoutSubviews, &kVorlaViewDidLayoutSubviews, &VorlaViewControllerListener::viewDidLayoutSubviews},
        {VorlaViewControllerListener::kViewWillDisappear, &kVorlaViewWillDisappear, &VorlaViewControllerListener::viewWillDisappear},
        {VorlaViewControllerListener::kViewDidDisappear, &kVorlaViewDidDisappear, &VorlaViewControllerListener::viewDidDisappear},
        {VorlaViewControllerListener::kViewWillAppear, &kVorlaViewWillAppear, &VorlaViewControllerListener::viewWillAppear},
        {VorlaViewControllerListener::kViewDidAppear, &kVorlaViewDidAppear, &VorlaViewControllerListener::viewDidAppear},
        {VorlaViewControllerListener::kInterfaceWillChangeOrientation, &kVorlaInterfaceWillChangeOrientation, &VorlaViewControllerListener::interfaceWillChangeOrientation},
        {VorlaViewControllerListener::kInterfaceDidChangeOrientation, &kVorlaInterfaceDidChangeOrientation, &VorlaViewControllerListener::interfaceDidChangeOrientation},
    };
}

void VorlaRegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    // The mask is read once. Bits a listener turns on or off later do not change what it is
    // registered for.
    uint32_t implemented = listener->ImplementedLifeCycleMethods();
    for (const LifeCycleRow& row : kLifeCycleRows)
    {
        if ((implemented & row.bit) == 0)
            continue;
        LifeCycleMethod method = row.method;
        // The callback keeps the bare listener pointer, so the listener must stay alive for as
        // long as it is registered. The listener is also the observer key by which registrations
        // are removed. Nothing here checks for an earlier registration.
        foundation::NotificationCenter::Default().AddObserver(listener, *row.name, nullptr,
            [listener, method](const foundation::Notification& n) { (listener->*method)(n); });
    }
}

void VorlaRegisterViewControllerListener(VorlaViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    uint32_t implemented = listener->ImplementedViewControllerMethods();
    for (const ViewControllerRow& row : kViewControllerRows)
    {
        if ((implemented & row.bit) == 0)
            continue;
        ViewControllerMethod method = row.method;
        // Registered under the listener and the row's name, the same pair that
        // VorlaUnregisterViewControllerListener removes.
        foundation::NotificationCenter::Default().AddObserver(listener, *row.name, nullptr,
            [listener, method](const foundation::Notification& n) { (listener->*method)(n); });
    }
}

void VorlaUnregisterViewControllerListener(VorlaViewControllerListener* listener)
{
    // Goes through all the names without asking for the mask, so a mask that has changed since
    // registration leaves no observer behind.
    for (const ViewControllerRow& row : kViewControllerRows)
        foundation::NotificationCenter::Default().RemoveObserver(listener, *row.name);
}

void RenderPluginDelegate::mainDisplayInited(VorlaDisplaySurfaceBase* surface)
{
    // The surface is stored before registering, so a life-cycle callback can already rely on it.
    mainDisplaySurface = surface;
    VorlaRegisterLifeCycleListener(this);
}

// The life-cycle bits lie below bit 8 and the render bits start there, so one mask carries both.
// Here the life-cycle part is 2 + 4 + 8 + 16 + 32 = 62, which is what remains after the 0xff cut
// in ImplementedLifeCycleMethods; the didFinishLaunching bit is absent, so no observer is added
// for it.
uint32_t RenderPluginArrayDelegate::ImplementedMethods() const
{
    // It answers every forwarded call; launching is not forwarded.
    return kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate |
        kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved;
}

void RenderPluginArrayDelegate::mainDisplayInited(VorlaDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::mainDisplayInited(surface);
    for (RenderPluginDelegate* element : delegateArray)
        element->mainDisplayInited(surface);
}

// Calls the elements in array order and asks for the mask at every event, so a changed mask takes
// effect at once. Entries must not be null, and an element must not add to or remove from
// delegateArray during the call, because that would invalidate the running loop.
#define FORWARD(bit, call)                              \
    for (RenderPluginDelegate* element : delegateArray) \
    {                                                   \
        if ((element->ImplementedMethods() & (bit)) != 0) \
            element->call;                              \
    }

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The elements receive the same params pointer in turn, so a later one sees what an earlier
    // one changed.
    FORWARD(kOnBeforeMainDisplaySurfaceRecreate, onBeforeMainDisplaySurfaceRecreate(params))
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    FORWARD(kOnAfterMainDisplaySurfaceRecreate, onAfterMainDisplaySurfaceRecreate())
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    FORWARD(kOnFrameResolved, onFrameResolved())
}

// This and the other life-cycle handlers below are reached through the notification centre, after
// mainDisplayInited has registered the array for the bits in its mask. A handler added here also
// needs its bit in ImplementedMethods.
void RenderPluginArrayDelegate::didBecomeActive(const foundation::Notification& n)
{
    FORWARD(kDidBecomeActive, didBecomeActive(n))
}

void RenderPluginArrayDelegate::willResignActive(const foundation::Notification& n)
{
    FORWARD(kWillResignActive, willResignActive(n))
}

void RenderPluginArrayDelegate::didEnterBackground(const foundation::Notification& n)
{
    FORWARD(kDidEnterBackground, didEnterBackground(n))
}

void RenderPluginArrayDelegate::willEnterForeground(const foundation::Notification& n)
{
    FORWARD(kWillEnterForeground, willEnterForeground(n))
}

void RenderPluginArrayDelegate::willTerminate(const foundation::Notification& n)
{
    FORWARD(kWillTerminate, willTerminate(n))
}

#undef FORWARD
