/*
 * Checks that the AVKit player controller class can be looked up by name from its bundle, and that
 * methods added to or replaced on that class decide what its controllers answer. A bundle is found
 * by path, loaded, and then asked for the class; the plain functions below are installed on it.
 * Switches that mimic a missing framework or an older system are global, so the fixture turns them
 * off after each test.
 */
#include "Platform/AVFoundation/AVPlayerViewController.h"

#include <gtest/gtest.h>

using namespace avkit;

namespace
{
class AVKitTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetFrameworkMissing(false);
        SetOlderSystem(false);
    }
};

void NoPictureInPicture(AVPlayerViewController*, bool) {}
uikit::UIInterfaceOrientationMask LandscapeOnly(AVPlayerViewController*)
{
    return uikit::UIInterfaceOrientationMaskLandscapeLeft;
}
// Reads the controller it is given, so the test can see that a replacement receives the instance
// it is called on.
bool HiddenWithoutControls(AVPlayerViewController* self)
{
    return !self->showsPlaybackControls();
}

// Records which controller was dismissed. Returning null supplies no custom animation.
struct Delegate : uikit::UIViewControllerTransitioningDelegate
{
    uikit::UIViewControllerAnimatedTransitioning* animationControllerForDismissedController(uikit::UIViewController* c) override
    {
        dismissed = c;
        return nullptr;
    }
    uikit::UIViewController* dismissed = nullptr;
};
} // namespace

TEST_F(AVKitTest, TheControllerClassIsFoundByNameOnceTheBundleLoads)
{
    EXPECT_EQ(AVKitBundle::bundleWithPath("/System/Library/Frameworks/GameKit.framework"), nullptr);
    AVKitBundle* bundle = AVKitBundle::bundleWithPath("/System/Library/Frameworks/AVKit.framework");
    ASSERT_NE(bundle, nullptr);
    // The class can be looked up only after load(), even though the bundle itself was found.
    EXPECT_EQ(bundle->classNamed("AVPlayerViewController"), nullptr);
    ASSERT_TRUE(bundle->load());
    AVPlayerViewControllerClass* cls = bundle->classNamed("AVPlayerViewController");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name(), "AVPlayerViewController");
    EXPECT_EQ(bundle->classNamed("AVPlayerView"), nullptr);
    EXPECT_TRUE(cls->instancesRespondToSelector("setAllowsPictureInPicturePlayback:"));
    // Adding never overrides: it returns false when the class already has the selector.
    EXPECT_FALSE(cls->addSetAllowsPictureInPicturePlayback(&NoPictureInPicture, "v20@0:8B16"));

    SetFrameworkMissing(true);
    EXPECT_EQ(AVKitBundle::bundleWithPath(kAVKitBundlePath), nullptr);
    SetFrameworkMissing(false);

    // An older system's controller lacks the selector until it is added.
    SetOlderSystem(true);
    // The bundle is loaded and the class fetched again after the switch, so that the lookup
    // reflects the older system.
    bundle->load();
    cls = bundle->classNamed("AVPlayerViewController");
    EXPECT_FALSE(cls->instancesRespondToSelector("setAllowsPictureInPicturePlayback:"));
    EXPECT_TRUE(cls->addSetAllowsPictureInPicturePlayback(&NoPictureInPicture, "v20@0:8B16"));
    EXPECT_TRUE(cls->instancesRespondToSelector("setAllowsPictureInPicturePlayback:"));
    EXPECT_EQ(cls->typesOfMethod("setAllowsPictureInPicturePlayback:"), "v20@0:8B16");
    AVPlayerViewController controller;
    controller.setAllowsPictureInPicturePlayback(false);
    // The added function has an empty body, so the call with false changes nothing and the
    // property keeps its initial true.
    EXPECT_TRUE(controller.allowsPictureInPicturePlayback());
}

TEST_F(AVKitTest, AnswersGoThroughReplacedMethodsAndDoneDismisses)
{
    AVKitBundle* bundle = AVKitBundle::bundleWithPath(kAVKitBundlePath);
    bundle->load();
    AVPlayerViewControllerClass* cls = bundle->classNamed("AVPlayerViewController");
    AVPlayerViewController controller;
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_TRUE(controller.showsPlaybackControls());
    EXPECT_EQ(controller.videoGravity(), avfoundation::AVLayerVideoGravityResizeAspect);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), uikit::UIInterfaceOrientationMaskAllButUpsideDown);
    EXPECT_FALSE(controller.prefersStatusBarHidden());
    controller.setAllowsPictureInPicturePlayback(false);
    // Here the class's own setter runs, so unlike with the empty function the value does change.
    EXPECT_FALSE(controller.allowsPictureInPicturePlayback());

    // The controller already exists at this point: a replacement on the class also reaches
    // instances made earlier.
    cls->replaceSupportedInterfaceOrientations(&LandscapeOnly, "Q16@0:8");
    cls->replacePrefersStatusBarHidden(&HiddenWithoutControls, "B16@0:8");
    EXPECT_EQ(controller.supportedInterfaceOrientations(), uikit::UIInterfaceOrientationMaskLandscapeLeft);
    // The playback controls are still shown, so the replacement answers false until they are
    // switched off.
    EXPECT_FALSE(controller.prefersStatusBarHidden());
    controller.setShowsPlaybackControls(false);
    EXPECT_TRUE(controller.prefersStatusBarHidden());
    EXPECT_EQ(cls->typesOfMethod("prefersStatusBarHidden"), "B16@0:8");

    uikit::UIViewController root;
    Delegate delegate;
    controller.setTransitioningDelegate(&delegate);
    controller.Done();
    // Done on a controller that nobody presented dismisses nothing, and the delegate is not asked.
    EXPECT_EQ(delegate.dismissed, nullptr);
    root.presentViewController(&controller);
    controller.Done();
    EXPECT_EQ(delegate.dismissed, &controller);
    EXPECT_EQ(root.presentedViewController(), nullptr);
}
