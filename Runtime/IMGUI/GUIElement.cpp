/*
 * Joins an element to the set that the GUI layers share and takes it out again, through delayed
 * operations, and tests points against the rectangle computed by the concrete kind.
 */
#include "Runtime/IMGUI/GUIElement.h"

#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Serialize/TransferFunctions.h"

GUIElement::GUIElement(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUIElement::~GUIElement()
{
}

// Only the behaviour's part is stored.
template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void GUIElement::AddToManager()
{
    // The set exists only between GUILayer's class set-up and clean-up; outside that span an
    // element is simply not entered.
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->add_delayed(PPtr<GUIElement>(this));
}

void GUIElement::RemoveFromManager()
{
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->remove_delayed(PPtr<GUIElement>(this));
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    // The virtual call supplies the rectangle; with x 10 and width 5, point 10 hits and 15 misses.
    const Rectf r = CalculateScreenRect(cameraRect);
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GUIElement)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(GUIElement, 133, "", kNoClassCallbacks)
