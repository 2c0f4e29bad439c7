/*
 * Links presenting and presented controllers, sends rotation calls to methods added at run time,
 * and carries an interface rotation through from start to end. A rotation call looks its method up
 * through GetClass and the superclass chain, and falls back to the system's own.
 * attemptRotationToDeviceOrientation picks an orientation the root controller accepts;
 * RotateInterfaceToOrientation then informs that controller, changes the status bar orientation
 * and completes the coordinator. Presentation is a pair of raw pointers, one in each controller,
 * which have to be set and cleared together.
 */
#include "Platform/UIKit/UIViewController.h"

#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"

#include <cmath>

namespace uikit
{
void UIViewControllerTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                                        std::function<void()> completion)
{
    if (animation)
        animation();
    // The completion is only stored here; it runs when CompleteTransition is called.
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void UIViewControllerTransitionCoordinator::CompleteTransition()
{
    // The list is emptied before the first call, so a completion that registers another one does
    // not change the vector being walked. The new one waits for a further CompleteTransition.
    std::vector<std::function<void()>> completions;
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

// Each neighbour's pointer is cleared only while it still points back here, as it may have been
// linked to another controller since. dismissViewController relies on this to notice that its
// delegate deleted the controller.
UIViewController::~UIViewController()
{
    if (m_Presenting != nullptr && m_Presenting->m_Presented == this)
        m_Presenting->m_Presented = nullptr;
    if (m_Presented != nullptr && m_Presented->m_Presenting == this)
        m_Presented->m_Presenting = nullptr;
}

void UIViewController::presentViewController(UIViewController* controller)
{
    // The controller presented so far must not keep naming this one as its presenter once
    // m_Presented changes.
    if (m_Presented != nullptr && m_Presented->m_Presenting == this)
        m_Presented->m_Presenting = nullptr;
    m_Presented = controller;
    if (controller == nullptr)
        return;
    controller->m_Presenting = this;
    // Full screen: the presented view covers the presenter's window.
    if (m_View != nullptr && controller->m_View != nullptr)
    {
        // The size comes from the top-most view, not from m_View, so the whole window is covered
        // even when the presenter's view fills only part of it.
        UIView* window = m_View->rootView();
        controller->m_View->setFrame(window->bounds());
        window->addSubview(controller->m_View);
    }
}

void UIViewController::dismissViewController()
{
    UIViewController* dismissed = m_Presented;
    if (dismissed == nullptr)
        return;
    // Both links stay in place while the delegate runs, so it sees isBeingDismissed() as true and
    // can still reach the presenter. The animation it returns is not used.
    dismissed->m_BeingDismissed = true;
    if (dismissed->m_TransitioningDelegate != nullptr)
        dismissed->m_TransitioningDelegate->animationControllerForDismissedController(dismissed);
    // A delegate that deleted the controller has unlinked it already.
    if (m_Presented != dismissed)
        return;
    // The controller still being linked shows that it was not deleted, because its destructor
    // would have cleared m_Presented. Only from here on may it be dereferenced again.
    m_Presented = nullptr;
    dismissed->m_Presenting = nullptr;
    dismissed->m_BeingDismissed = false;
    if (dismissed->m_View != nullptr)
        dismissed->m_View->removeFromSuperview();
}

bool UIViewControllerClass::AddWillRotateMethod(WillRotateMethod method)
{
    // Only this class's own slot counts, so the first method added stays until RemoveAddedMethods.
    // A method on a superclass does not block the call.
    if (m_WillRotate != nullptr)
        return false;
    m_WillRotate = method;
    return true;
}

bool UIViewControllerClass::AddDidRotateMethod(DidRotateMethod method)
{
    if (m_DidRotate != nullptr)
        return false;
    m_DidRotate = method;
    return true;
}

bool UIViewControllerClass::AddTransitionToSizeMethod(TransitionToSizeMethod method)
{
    if (m_TransitionToSize != nullptr)
        return false;
    m_TransitionToSize = method;
    return true;
}

WillRotateMethod UIViewControllerClass::FindWillRotate() const
{
    // The walk starts at this class, so its own method wins over an inherited one. With a method
    // on the base alone, a direct subclass finds it in the second step.
    for (const UIViewControllerClass* c = this; c != nullptr; c = c->m_Superclass)
    {
        if (c->m_WillRotate != nullptr)
            return c->m_WillRotate;
    }
    return nullptr;
}

DidRotateMethod UIViewControllerClass::FindDidRotate() const
{
    for (const UIViewControllerClass* c = this; c != nullptr; c = c->m_Superclass)
    {
        if (c->m_DidRotate != nullptr)
            return c->m_DidRotate;
    }
    return nullptr;
}

TransitionToSizeMethod UIViewControllerClass::FindTransitionToSize() const
{
    for (const UIViewControllerClass* c = this; c != nullptr; c = c->m_Superclass)
    {
        if (c->m_TransitionToSize != nullptr)
            return c->m_TransitionToSize;
    }
    return nullptr;
}

void UIViewControllerClass::RemoveAddedMethods()
{
    // Superclasses keep their methods, so a later lookup may still find an inherited one.
    m_WillRotate = nullptr;
    m_DidRotate = nullptr;
    m_TransitionToSize = nullptr;
}

UIViewControllerClass& UIViewController::Class()
{
    // Built on the first call, so it is ready even for static objects that name it as their
    // superclass. Its null superclass ends the lookup.
    static UIViewControllerClass s_Class("UIViewController", nullptr);
    return s_Class;
}

void UIViewController::setNeedsUpdateOfHomeIndicatorAutoHidden()
{
    // The answer is stored, so a changed preference shows in homeIndicatorAutoHidden() only after
    // this call. The count rises even when the answer is the same.
    m_HomeIndicatorAutoHidden = prefersHomeIndicatorAutoHidden();
    ++m_HomeIndicatorUpdates;
}

void UIViewController::setNeedsUpdateOfScreenEdgesDeferringSystemGestures()
{
    m_DeferredEdges = preferredScreenEdgesDeferringSystemGestures();
    ++m_DeferredEdgesUpdates;
}

void UIViewController::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // The lookup is repeated at each call, so a method added later also reaches controllers that
    // already exist. An added method that wants the system's behaviour must call
    // SystemViewWillTransitionToSize; calling this one again would find the same method and
    // recurse.
    if (TransitionToSizeMethod method = GetClass().FindTransitionToSize())
        method(this, size, coordinator);
    else
        SystemViewWillTransitionToSize(size, coordinator);
}

void UIViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration)
{
    if (WillRotateMethod method = GetClass().FindWillRotate())
        method(this, to, duration);
    else
        SystemWillRotateToInterfaceOrientation(to, duration);
}

void UIViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from)
{
    if (DidRotateMethod method = GetClass().FindDidRotate())
        method(this, from);
    else
        SystemDidRotateFromInterfaceOrientation(from);
}

namespace
{
// The fixed device is held upright.
const UIInterfaceOrientation kDeviceOrientation = UIInterfaceOrientationPortrait;

bool Supports(UIInterfaceOrientationMask mask, UIInterfaceOrientation o)
{
    // The orientation's value is a bit number: value 3 tests bit 1 << 3, which is 8.
    return (mask & (UIInterfaceOrientationMask(1) << o)) != 0;
}

// The rotation that shows portrait content in the orientation.
CGAffineTransform InterfaceTransform(UIInterfaceOrientation o)
{
    switch (o)
    {
        case UIInterfaceOrientationPortraitUpsideDown: return CGAffineTransformMakeRotation(M_PI);
        case UIInterfaceOrientationLandscapeRight: return CGAffineTransformMakeRotation(M_PI_2);
        case UIInterfaceOrientationLandscapeLeft: return CGAffineTransformMakeRotation(-M_PI_2);
        default: return CGAffineTransformIdentity;
    }
}
} // namespace

void UIViewController::attemptRotationToDeviceOrientation()
{
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* root = window != nullptr ? window->rootViewController() : nullptr;
    if (root == nullptr || !root->shouldAutorotate())
        return;
    const UIInterfaceOrientationMask mask = root->supportedInterfaceOrientations();
    if (Supports(mask, kDeviceOrientation))
    {
        RotateInterfaceToOrientation(kDeviceOrientation);
        return;
    }
    // The device's orientation is refused, but the present one is allowed, so nothing turns.
    if (Supports(mask, GetStatusBarOrientation()))
        return;
    // The order decides between several allowed orientations. If the interface is portrait and the
    // mask holds just the two landscapes, landscape right is chosen. An empty mask matches nothing
    // and leaves the interface as it is.
    static const UIInterfaceOrientation kOrder[] = {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight,
                                                    UIInterfaceOrientationLandscapeLeft,
                                                    UIInterfaceOrientationPortraitUpsideDown};
    for (UIInterfaceOrientation o : kOrder)
    {
        if (Supports(mask, o))
        {
            RotateInterfaceToOrientation(o);
            return;
        }
    }
}

void RotateInterfaceToOrientation(UIInterfaceOrientation orientation)
{
    const UIInterfaceOrientation from = GetStatusBarOrientation();
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* root = window != nullptr ? window->rootViewController() : nullptr;
    if (orientation == from || root == nullptr)
        return;
    const CGRect screen = UIScreen::mainScreen().bounds();
    const bool landscape =
        orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    // Width and height trade places for landscape: bounds of 320 by 480 give 480 by 320.
    const CGSize size = landscape ? CGSize{screen.size.height, screen.size.width} : screen.size;
    // Undoing the old rotation and then applying the new one leaves the difference. From landscape
    // right, a quarter turn, to portrait, no turn, the target is a quarter turn back. The
    // coordinator lives on this stack frame, so its pointer must not be kept after the call.
    UIViewControllerTransitionCoordinator coordinator(
        CGAffineTransformConcat(CGAffineTransformInvert(InterfaceTransform(from)), InterfaceTransform(orientation)));
    // The controller is told before the orientation changes, so it still reads the old one here,
    // as do animations it passes to the coordinator. Completions run last, after the change.
    root->viewWillTransitionToSize(size, &coordinator);
    SetStatusBarOrientation(orientation);
    if (root->view() != nullptr)
        root->view()->setNeedsLayout();
    coordinator.CompleteTransition();
}
} // namespace uikit
