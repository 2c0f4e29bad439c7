#pragma once
// AVKit's player view controller over the AVFoundation stand-in, reached as
// the platform reaches it: the framework bundle at kAVKitBundlePath is
// loaded and the class found by its name. The class's run-time methods can
// be added and replaced, as the platform's run time allows, and the
// controller's answers go through them. The fixed device has AVKit; test
// switches take the framework away or make the system one whose controller
// lacks picture-in-picture. Main thread only.

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <string>

namespace avkit
{
extern const char* const kAVKitBundlePath;   // "/System/Library/Frameworks/AVKit.framework"

class AVPlayerViewController;

typedef void (*SetAllowsPictureInPicturePlaybackMethod)(AVPlayerViewController* self, bool allows);
typedef uikit::UIInterfaceOrientationMask (*SupportedInterfaceOrientationsMethod)(AVPlayerViewController* self);
typedef bool (*PrefersStatusBarHiddenMethod)(AVPlayerViewController* self);

// The controller class as the run time sees it.
class AVPlayerViewControllerClass
{
public:
    const char* name() const { return "AVPlayerViewController"; }
    // "setAllowsPictureInPicturePlayback:", "supportedInterfaceOrientations",
    // "prefersStatusBarHidden", built in or added.
    bool instancesRespondToSelector(const char* selector) const;
    // class_addMethod for "setAllowsPictureInPicturePlayback:" (types
    // "v20@0:8B16"): false, changing nothing, when instances answer it.
    bool addSetAllowsPictureInPicturePlayback(SetAllowsPictureInPicturePlaybackMethod method, const char* types);
    // class_replaceMethod ("Q16@0:8" and "B16@0:8").
    void replaceSupportedInterfaceOrientations(SupportedInterfaceOrientationsMethod method, const char* types);
    void replacePrefersStatusBarHidden(PrefersStatusBarHiddenMethod method, const char* types);
    // The type string each selector was added or replaced with; empty when built in.
    std::string typesOfMethod(const char* selector) const;

private:
    friend class AVPlayerViewController;
    friend void ResetForTesting();
    SetAllowsPictureInPicturePlaybackMethod m_SetAllowsPictureInPicture = nullptr;
    SupportedInterfaceOrientationsMethod m_SupportedInterfaceOrientations = nullptr;
    PrefersStatusBarHiddenMethod m_PrefersStatusBarHidden = nullptr;
    std::string m_SetAllowsTypes, m_SupportedTypes, m_PrefersTypes;
};

class AVKitBundle
{
public:
    // Null when the system has no framework at the path.
    static AVKitBundle* bundleWithPath(const std::string& path);
    bool load();
    // Null until loaded and for names the framework does not define.
    AVPlayerViewControllerClass* classNamed(const char* name);
};

// A full-screen controller showing a player. Its view belongs to it.
class AVPlayerViewController : public uikit::UIViewController
{
public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;

    const std::shared_ptr<avfoundation::AVPlayer>& player() const { return m_Player; }
    void setPlayer(const std::shared_ptr<avfoundation::AVPlayer>& player) { m_Player = player; }
    // True until set.
    bool showsPlaybackControls() const { return m_ShowsPlaybackControls; }
    void setShowsPlaybackControls(bool shows) { m_ShowsPlaybackControls = shows; }
    // AVLayerVideoGravityResizeAspect until set.
    const std::string& videoGravity() const { return m_VideoGravity; }
    void setVideoGravity(const std::string& gravity) { m_VideoGravity = gravity; }
    // Through the class's method: the built-in one keeps the value, an added
    // one does what it does; without either, nothing happens.
    void setAllowsPictureInPicturePlayback(bool allows);
    bool allowsPictureInPicturePlayback() const { return m_AllowsPictureInPicture; }

    // Through the replaced methods when there are; the built-in answers are
    // the view controller's and "not hidden".
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    bool prefersStatusBarHidden() override;

    // The user taps Done: the presenting controller dismisses this one.
    void Done();

private:
    std::unique_ptr<uikit::UIView> m_OwnView;
    std::shared_ptr<avfoundation::AVPlayer> m_Player;
    std::string m_VideoGravity;
    bool m_ShowsPlaybackControls = true;
    bool m_AllowsPictureInPicture = true;
};

// Test switches: a system without the framework, or one whose controller
// lacks "setAllowsPictureInPicturePlayback:". Each also forgets the added
// and replaced methods, as ResetForTesting does.
void SetFrameworkMissing(bool missing);
void SetOlderSystem(bool older);
void ResetForTesting();
} // namespace avkit
