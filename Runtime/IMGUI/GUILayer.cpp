/*
 * Draws the shared set of GUI elements for a camera and picks the element under a screen point.
 * Both paths walk the same static set, filter by layer mask and compare depth by local z. Drawing
 * first applies the pending joins and leaves, so hit tests see the set as of the last draw.
 */
#include "Runtime/IMGUI/GUILayer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>

GUIElementSet* GUILayer::ms_GUIElements = nullptr;

namespace
{
bool OnLayerIn(const GUIElement& element, uint32_t mask)
{
    const GameObject* go = element.GetGameObjectPtr();
    // An element without a game object counts as on layer 0. Layer 5 tests bit 32 of the mask, and
    // the remainder keeps the shift below the width of the type.
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    return (mask & (1u << (layer % 32))) != 0;
}

float Depth(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Elements without a transform sort as if at z 0.
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// Back to front by the z of the local position.
bool SortGUIByDepth(const GUIElement* a, const GUIElement* b)
{
    // Depths 3, -1 and 0 draw as -1, 0, 3, so the largest z ends up on top.
    return Depth(*a) < Depth(*b);
}
} // namespace

GUILayer::GUILayer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUILayer::~GUILayer()
{
}

// Only the behaviour's part is stored.
template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void GUILayer::InitializeClass()
{
    // A repeated call keeps the existing set and its elements.
    if (ms_GUIElements == nullptr)
        ms_GUIElements = VORLA_NEW(GUIElementSet, kMemDefault)();
}

void GUILayer::CleanupClass()
{
    VORLA_DELETE(ms_GUIElements, kMemDefault);
    // Elements and layers test this pointer, so it must not outlast the set.
    ms_GUIElements = nullptr;
}

void GUILayer::RenderGUILayer(const Rectf& cameraRect, uint32_t cullingMask, ShaderPassContext& context)
{
    if (ms_GUIElements == nullptr)
        return;
    // Must precede the size test, or elements that joined since the last draw would be missed.
    ms_GUIElements->apply_delayed();
    if (ms_GUIElements->size() == 0)
        return;
    // References that no longer resolve to an object are left out, so the sort and the draw loop
    // need no null test.
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    for (const PPtr<GUIElement>& reference : *ms_GUIElements)
        if (GUIElement* element = reference)
            elements.push_back(element);
    // Stable, so elements of equal depth keep the set's instance ID order from frame to frame.
    std::stable_sort(elements.begin(), elements.end(), SortGUIByDepth);

    GfxDevice& device = GetGfxDevice();
    // Remembered so that the device gets back the setting it had before.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (GUIElement* element : elements)
        if (OnLayerIn(*element, cullingMask))
            element->DrawElement(cameraRect, context);
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr || ms_GUIElements == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated range test so that NaN coordinates are rejected too.
    if (!(v.x >= 0 && v.x < 1 && v.y >= 0 && v.y < 1))
        return nullptr;
    const Rectf cameraRect = camera->GetCameraRect(true, true);
    ScreenManager& screen = GetScreenManager();
    // The viewport fraction is scaled to the whole screen: 0.25 on a screen 800 wide gives x 200.
    const Vector2f q(float(screen.GetWidth()) * v.x, float(screen.GetHeight()) * v.y);
    // Clears bit 2, so elements on layer 2 are not hit even where the camera draws them.
    const uint32_t mask = camera->GetCullingMask() & ~4u;

    GUIElement* best = nullptr;
    // Lies below every finite z, so the first hit becomes the best so far.
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (const PPtr<GUIElement>& reference : *ms_GUIElements)
    {
        GUIElement* element = reference;
        if (element == nullptr || !OnLayerIn(*element, mask) || !element->HitTest(q, cameraRect))
            continue;
        const float depth = Depth(*element);
        if (depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
VORLA_IMPLEMENT_REGISTER_CLASS(GUILayer, 92, "", kHasInitializeAndCleanupClass)
