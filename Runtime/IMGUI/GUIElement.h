#pragma once
// A flat screen-space element of the legacy GUI layer, ordered by the z of
// its transform's local position. Abstract: the concrete kinds draw and
// place themselves; this system defines none.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct ShaderPassContext;

class GUIElement : public Behaviour
{
    VORLA_DECLARE_OBJECT(GUIElement, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(GUIElement)
public:
    // An active, enabled element is one of the GUI layers' elements.
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void DrawElement(const Rectf& cameraRect, ShaderPassContext& context) = 0;
    // The element's rectangle in screen pixels.
    virtual Rectf CalculateScreenRect(const Rectf& cameraRect) = 0;

    // Left and bottom edges (x, y) inside, x + width and y + height outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

void RegisterClass_GUIElement();
