#pragma once
// Placed on a camera: draws the legacy GUI elements while the camera renders
// and finds the element under a screen position. The elements of every
// layer share one set, ordered by instance ID; elements join and leave it
// through delayed operations that the next draw carries out. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/delayed_set.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

class GUIElement;
struct ShaderPassContext;

struct GUIElementByInstanceID
{
    bool operator()(const PPtr<GUIElement>& a, const PPtr<GUIElement>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};
typedef delayed_set<PPtr<GUIElement>, GUIElementByInstanceID> GUIElementSet;

class GUILayer : public Behaviour
{
    VORLA_DECLARE_OBJECT(GUILayer, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(GUILayer)
public:
    static void InitializeClass();
    static void CleanupClass();

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Back to front by the z of each element's local position; only elements
    // on a layer in the mask draw. sRGB writing is off meanwhile.
    static void RenderGUILayer(const Rectf& cameraRect, uint32_t cullingMask, ShaderPassContext& context);
    // The frontmost element under the screen position, seen through this
    // layer's camera, or null; pending joins and leaves are not applied.
    GUIElement* HitTest(const Vector2f& screenPosition);

    // Null outside the class's set-up and clean-up.
    static GUIElementSet* ms_GUIElements;
};

void RegisterClass_GUILayer();
