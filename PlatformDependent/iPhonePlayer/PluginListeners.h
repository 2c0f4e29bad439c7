#pragma once
// Registration points for native plug-ins: life-cycle listeners, root view
// controller listeners and render delegates. Listeners are observers of the
// default notification centre, one registration per method they implement.
// Main thread.

#include "Platform/Foundation/NotificationCenter.h"

#include <cstdint>
#include <vector>

struct VorlaDisplaySurfaceBase;
struct RenderingSurfaceParams;

// Names the root view controllers post, with themselves as the object.
extern const char* const kVorlaViewWillLayoutSubviews;
extern const char* const kVorlaViewDidLayoutSubviews;
extern const char* const kVorlaViewWillDisappear;
extern const char* const kVorlaViewDidDisappear;
extern const char* const kVorlaViewWillAppear;
extern const char* const kVorlaViewDidAppear;
extern const char* const kVorlaInterfaceWillChangeOrientation;
extern const char* const kVorlaInterfaceDidChangeOrientation;

// Every method is optional: a listener names the ones it implements.
class LifeCycleListener
{
public:
    enum Method : uint32_t
    {
        kDidFinishLaunching = 1u << 0,
        kDidBecomeActive = 1u << 1,
        kWillResignActive = 1u << 2,
        kDidEnterBackground = 1u << 3,
        kWillEnterForeground = 1u << 4,
        kWillTerminate = 1u << 5,
    };
    virtual ~LifeCycleListener() {}
    virtual uint32_t ImplementedLifeCycleMethods() const = 0;

    virtual void didFinishLaunching(const foundation::Notification&) {}
    virtual void didBecomeActive(const foundation::Notification&) {}
    virtual void willResignActive(const foundation::Notification&) {}
    virtual void didEnterBackground(const foundation::Notification&) {}
    virtual void willEnterForeground(const foundation::Notification&) {}
    virtual void willTerminate(const foundation::Notification&) {}
};

class VorlaViewControllerListener
{
public:
    enum Method : uint32_t
    {
        kViewWillLayoutSubviews = 1u << 0,
        kViewDidLayoutSubviews = 1u << 1,
        kViewWillDisappear = 1u << 2,
        kViewDidDisappear = 1u << 3,
        kViewWillAppear = 1u << 4,
        kViewDidAppear = 1u << 5,
        kInterfaceWillChangeOrientation = 1u << 6,
        kInterfaceDidChangeOrientation = 1u << 7,
    };
    virtual ~VorlaViewControllerListener() {}
    virtual uint32_t ImplementedViewControllerMethods() const = 0;

    virtual void viewWillLayoutSubviews(const foundation::Notification&) {}
    virtual void viewDidLayoutSubviews(const foundation::Notification&) {}
    virtual void viewWillDisappear(const foundation::Notification&) {}
    virtual void viewDidDisappear(const foundation::Notification&) {}
    virtual void viewWillAppear(const foundation::Notification&) {}
    virtual void viewDidAppear(const foundation::Notification&) {}
    virtual void interfaceWillChangeOrientation(const foundation::Notification&) {}
    virtual void interfaceDidChangeOrientation(const foundation::Notification&) {}
};

void VorlaRegisterLifeCycleListener(LifeCycleListener* listener);
void VorlaRegisterViewControllerListener(VorlaViewControllerListener* listener);
// Harmless for a listener that never registered.
void VorlaUnregisterViewControllerListener(VorlaViewControllerListener* listener);

// The render delegate the application delegate informs when the main
// display is ready. mainDisplayInited is required; the rest optional.
class RenderPluginDelegate : public LifeCycleListener
{
public:
    enum RenderMethod : uint32_t
    {
        kOnBeforeMainDisplaySurfaceRecreate = 1u << 8,
        kOnAfterMainDisplaySurfaceRecreate = 1u << 9,
        kOnFrameResolved = 1u << 10,
    };
    // Life-cycle and render methods this delegate implements; the base
    // implements only mainDisplayInited.
    uint32_t ImplementedLifeCycleMethods() const override { return ImplementedMethods() & 0xffu; }
    virtual uint32_t ImplementedMethods() const { return 0; }

    // Stores the surface and registers as a life-cycle listener.
    virtual void mainDisplayInited(VorlaDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}

    VorlaDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

// Forwards every call to each element that implements it.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    uint32_t ImplementedMethods() const override;

    void mainDisplayInited(VorlaDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const foundation::Notification& notification) override;
    void willResignActive(const foundation::Notification& notification) override;
    void didEnterBackground(const foundation::Notification& notification) override;
    void willEnterForeground(const foundation::Notification& notification) override;
    void willTerminate(const foundation::Notification& notification) override;

    // Not owned.
    std::vector<RenderPluginDelegate*> delegateArray;
};
