/*
 * Answers for AVKit from one process-wide State, which holds the test switches, the bundle and the
 * controller class. A caller gets the bundle by its path, loads it and then asks for the class,
 * which is null before the load. Controllers read the class's method pointers at the time of the
 * call, so an addition or replacement also reaches controllers that already exist. Where no
 * pointer is set, the built-in behaviour applies, if the system has one.
 */
#include "Platform/AVFoundation/AVPlayerViewController.h"

#include <cstring>

namespace avkit
{
const char* const kAVKitBundlePath = "/System/Library/Frameworks/AVKit.framework";

namespace
{
const char* const kSetAllowsPictureInPicture = "setAllowsPictureInPicturePlayback:";
const char* const kSupportedInterfaceOrientations = "supportedInterfaceOrientations";
const char* const kPrefersStatusBarHidden = "prefersStatusBarHidden";

struct State
{
    bool missing = false;
    bool older = false;
    bool loaded = false;
    AVKitBundle bundle;
    AVPlayerViewControllerClass controllerClass;
};

State& GetState()
{
    static State state;
    return state;
}

bool Is(const char* a, const char* b)
{
    return a != nullptr && std::strcmp(a, b) == 0;
}
} // namespace

// Picture-in-picture is built in except on the older system, where it is answered once added. The
// other two are built in on both, so replacing them changes nothing here.
bool AVPlayerViewControllerClass::instancesRespondToSelector(const char* selector) const
{
    if (Is(selector, kSetAllowsPictureInPicture))
        return !GetState().older || m_SetAllowsPictureInPicture != nullptr;
    return Is(selector, kSupportedInterfaceOrientations) || Is(selector, kPrefersStatusBarHidden);
}

// Can succeed only on the older system, and once until a reset: a second call finds the selector
// answered and keeps the first method.
bool AVPlayerViewControllerClass::addSetAllowsPictureInPicturePlayback(SetAllowsPictureInPicturePlaybackMethod method,
                                                                       const char* types)
{
    if (method == nullptr || instancesRespondToSelector(kSetAllowsPictureInPicture))
        return false;
    m_SetAllowsPictureInPicture = method;
    m_SetAllowsTypes = types != nullptr ? types : "";
    return true;
}

// A null method brings back the built-in answer, though the type string is stored all the same.
void AVPlayerViewControllerClass::replaceSupportedInterfaceOrientations(SupportedInterfaceOrientationsMethod method,
                                                                        const char* types)
{
    m_SupportedInterfaceOrientations = method;
    m_SupportedTypes = types != nullptr ? types : "";
}

void AVPlayerViewControllerClass::replacePrefersStatusBarHidden(PrefersStatusBarHiddenMethod method, const char* types)
{
    m_PrefersStatusBarHidden = method;
    m_PrefersTypes = types != nullptr ? types : "";
}

std::string AVPlayerViewControllerClass::typesOfMethod(const char* selector) const
{
    if (Is(selector, kSetAllowsPictureInPicture))
        return m_SetAllowsTypes;
    if (Is(selector, kSupportedInterfaceOrientations))
        return m_SupportedTypes;
    if (Is(selector, kPrefersStatusBarHidden))
        return m_PrefersTypes;
    return std::string();
}

AVKitBundle* AVKitBundle::bundleWithPath(const std::string& path)
{
    State& state = GetState();
    return !state.missing && path == kAVKitBundlePath ? &state.bundle : nullptr;
}

// Sets the shared flag that classNamed checks, not one kept in this object.
bool AVKitBundle::load()
{
    State& state = GetState();
    state.loaded = !state.missing;
    return state.loaded;
}

AVPlayerViewControllerClass* AVKitBundle::classNamed(const char* name)
{
    State& state = GetState();
    return !state.missing && state.loaded && Is(name, "AVPlayerViewController") ? &state.controllerClass : nullptr;
}

AVPlayerViewController::AVPlayerViewController()
    : m_OwnView(std::make_unique<uikit::UIView>()), m_VideoGravity(avfoundation::AVLayerVideoGravityResizeAspect)
{
    setView(m_OwnView.get());
}

// m_OwnView is destroyed before the base class is, so the base must let go of its pointer first.
AVPlayerViewController::~AVPlayerViewController()
{
    setView(nullptr);
}

// On the older system with no added method the stored value stays as it was.
void AVPlayerViewController::setAllowsPictureInPicturePlayback(bool allows)
{
    const AVPlayerViewControllerClass& cls = GetState().controllerClass;
    if (cls.m_SetAllowsPictureInPicture != nullptr)
        cls.m_SetAllowsPictureInPicture(this, allows);
    else if (!GetState().older)
        m_AllowsPictureInPicture = allows;
}

// A replacement that calls this on its self argument comes back to itself without end.
uikit::UIInterfaceOrientationMask AVPlayerViewController::supportedInterfaceOrientations()
{
    const AVPlayerViewControllerClass& cls = GetState().controllerClass;
    if (cls.m_SupportedInterfaceOrientations != nullptr)
        return cls.m_SupportedInterfaceOrientations(this);
    return UIViewController::supportedInterfaceOrientations();
}

bool AVPlayerViewController::prefersStatusBarHidden()
{
    const AVPlayerViewControllerClass& cls = GetState().controllerClass;
    if (cls.m_PrefersStatusBarHidden != nullptr)
        return cls.m_PrefersStatusBarHidden(this);
    return false;
}

void AVPlayerViewController::Done()
{
    if (uikit::UIViewController* presenter = presentingViewController())
        presenter->dismissViewController();
}

void SetFrameworkMissing(bool missing)
{
    ResetForTesting();
    GetState().missing = missing;
}

void SetOlderSystem(bool older)
{
    ResetForTesting();
    GetState().older = older;
}

// Overwrites the class in place: pointers from classNamed stay valid but lose the added and
// replaced methods, and load must be called again. The missing and older switches keep their
// values, so a test that set one turns it off through its own setter.
void ResetForTesting()
{
    State& state = GetState();
    state.controllerClass = AVPlayerViewControllerClass();
    state.loaded = false;
}
} // namespace avkit
