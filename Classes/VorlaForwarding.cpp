/*
 * Turns platform touch sets into plain records for the engine's touch processing, and passes the
 * rendering view's size, safe area and surfaces on to the view information and the graphics
 * device. The four touch senders share one path, which measures each changed touch both in its own
 * view and in the main view. The surface change is the step with an order to keep: take the device
 * over where needed, install the pair, report its size, bind it, then give the device back.
 */
#include "Classes/VorlaForwarding.h"

#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/VorlaView.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/Touch.h"

#include <vector>

namespace
{

// Both the touch's own view and the main view arrive here unchecked, so a null view gets the
// freshly initialised record back before the touch is asked to measure in it.
TouchLocationInView Locate(const uikit::UITouch& touch, const uikit::UIView* view)
{
    TouchLocationInView at{};
    if (!view)
        return at;
    const uikit::CGPoint location = touch.locationInView(view);
    const uikit::CGPoint previous = touch.previousLocationInView(view);
    const uikit::CGPoint precise = touch.preciseLocationInView(view);
    const uikit::CGPoint precisePrevious = touch.precisePreviousLocationInView(view);
    at.location = Vector2f(static_cast<float>(location.x), static_cast<float>(location.y));
    at.previousLocation = Vector2f(static_cast<float>(previous.x), static_cast<float>(previous.y));
    at.preciseLocation = Vector2f(static_cast<float>(precise.x), static_cast<float>(precise.y));
    at.precisePreviousLocation = Vector2f(static_cast<float>(precisePrevious.x), static_cast<float>(precisePrevious.y));
    // The azimuth is relative to a view, so it is read here for each view, while the altitude
    // angle needs none and is stored once on the touch record.
    at.azimuthAngle = static_cast<float>(touch.azimuthAngleInView(view));
    const uikit::CGRect bounds = view->bounds();
    at.boundsSize = Vector2f(static_cast<float>(bounds.size.width), static_cast<float>(bounds.size.height));
    return at;
}

void SendTouches(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    const uikit::UIView* mainView = VorlaView::mainView();
    std::vector<PlatformTouch> changed;
    changed.reserve(touches.size());
    for (const uikit::UITouch* touch : touches)
    {
        PlatformTouch t{};
        // The touch's address is its identity. The list of all touches below holds the same
        // addresses, so a changed touch can be matched to its entry there.
        t.identity = touch;
        t.view = touch->view();
        t.phase = touch->phase();
        t.timestamp = touch->timestamp();
        t.tapCount = touch->tapCount();
        t.type = touch->type();
        t.force = static_cast<float>(touch->force());
        t.maximumPossibleForce = static_cast<float>(touch->maximumPossibleForce());
        t.majorRadius = static_cast<float>(touch->majorRadius());
        t.majorRadiusTolerance = static_cast<float>(touch->majorRadiusTolerance());
        t.altitudeAngle = static_cast<float>(touch->altitudeAngle());
        t.inOwnView = Locate(*touch, touch->view());
        t.inMainView = Locate(*touch, mainView);
        changed.push_back(t);
    }
    // The event's set can be larger than the changed one: with two fingers down and one moving,
    // one record goes out beside two identities.
    const uikit::UITouchSet& all = event.allTouches();
    std::vector<const void*> allIdentities(all.begin(), all.end());
    // Both arrays are locals that end with this call, so the receiver has to copy whatever it
    // keeps.
    iphone::OnProcessTouchEvents(changed.data(), static_cast<int>(changed.size()), allIdentities.data(),
                                 static_cast<int>(allIdentities.size()));
}
} // namespace

void VorlaSendTouchesBegin(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    SendTouches(touches, event);
}

void VorlaSendTouchesMoved(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    SendTouches(touches, event);
}

void VorlaSendTouchesEnded(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    SendTouches(touches, event);
}

void VorlaSendTouchesCancelled(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    SendTouches(touches, event);
}

void VorlaSetViewTouchProcessing(const uikit::UIView* view, int policy)
{
    iphone::SetTouchPolicy(view, policy);
}

extern "C" {
ScreenOrientation VorlaReportResizeView(unsigned width, unsigned height, ScreenOrientation orientation)
{
    return ViewInfo_OnViewResized(width, height, orientation);
}

void VorlaReportSafeAreaChange(float x, float y, float width, float height)
{
    ViewInfo_OnSafeAreaChanged(x, y, width, height);
}

void VorlaReportBackbufferChange(RenderSurfaceBase* colorBuffer, RenderSurfaceBase* depthBuffer)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // With a render thread the client hands the real device over (and stops
    // that thread from using it) until the pair is in place.
    GfxDevice* owner = GetUncheckedGfxDevice();
    // On the real device's own thread there is nothing to take over. The flag is kept so that the
    // release at the end matches this acquire; a return added in between would leave the ownership
    // taken.
    const bool takeOwnership = device != nullptr && owner != nullptr && !IsRealGfxDeviceThread();
    if (takeOwnership)
        owner->AcquireThreadOwnership();
    // The Metal device takes the pair as its back buffer; the OpenGL ES
    // device makes it its default framebuffer, under the shell's framebuffer.
    const bool metal = device != nullptr && device->GetRenderer() == kGfxRendererMetal;
    // The Metal device gets the pair even when it is null, whereas binding it and starting a frame
    // further down need a colour surface.
    if (metal)
        device->SetBackBufferColorDepthSurface(colorBuffer, depthBuffer);
    // Both surfaces are dereferenced as GL ES surfaces below, so a missing one leaves this pointer
    // null, and that skips the update as well as the later bind.
    GfxFramebufferGLES* framebuffer = colorBuffer != nullptr && depthBuffer != nullptr ? VorlaCurrentFramebufferGLES()
                                                                                       : nullptr;
    GfxRenderTargetSetup setup;
    if (framebuffer != nullptr)
    {
        // The setup has to be filled first: it is the key for the framebuffer name in the next
        // call, and the same setup is bound once the size has been reported.
        gles::FillRenderTargetSetup(setup, colorBuffer, depthBuffer);
        framebuffer->UpdateDefaultFramebuffer(*static_cast<RenderSurfaceGLES*>(colorBuffer),
                                              *static_cast<RenderSurfaceGLES*>(depthBuffer),
                                              framebuffer->GetFramebufferName(setup));
    }
    // The colour surface alone gives the size: a 1170 by 2532 colour surface reports 1170 and
    // 2532, and the depth surface is not consulted.
    if (colorBuffer != nullptr)
        ViewInfo_OnBackbufferResized(static_cast<unsigned>(colorBuffer->width), static_cast<unsigned>(colorBuffer->height));
    if (framebuffer != nullptr)
        device->SetRenderTargets(setup);
    // Only the colour surface is checked, so the depth may be null here. The frame starts after
    // the pair has become the render target.
    if (metal && colorBuffer != nullptr)
    {
        GfxRenderTargetSetup pair;
        pair.colorCount = 1;
        pair.color[0] = colorBuffer;
        pair.depth = depthBuffer;
        pair.mipLevel = 0;
        pair.cubemapFace = -1;
        device->SetRenderTargets(pair);
        metal::StartFrame(*static_cast<GfxDeviceMetal*>(device), colorBuffer, depthBuffer);
    }
    if (takeOwnership)
        owner->ReleaseThreadOwnership();
}
}
