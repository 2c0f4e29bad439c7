/*
 * Exposes single float components of a rect transform to the animation module as named properties,
 * each with a reader and a writer. Writers go through the public setters, so an animated value
 * updates the layout and notifies like a call from code. The table is built once, on first use,
 * and handed over at class start-up.
 */
#include "Runtime/Transform/RectTransformAnimationBinding.h"

#include "Runtime/Core/Modules/GenericPropertyBinding.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
using UI::RectTransform;

// The cast is unchecked: the object must be a rect transform, the type this binding is registered
// for.
RectTransform& Rect(Object& object)
{
    return static_cast<RectTransform&>(object);
}

// One component of a two-component property: its getter and its setter.
template<const Vector2f& (RectTransform::*Get)() const, void (RectTransform::*Set)(const Vector2f&), int Axis>
struct Vector2Property
{
    static float Read(Object& object) { return (Rect(object).*Get)()[Axis]; }
    static void Write(Object& object, float value)
    {
        // The setters take both components, so the other one is read and passed back unchanged.
        // Curves on x and y therefore make two setter calls, each with its own update.
        Vector2f v = (Rect(object).*Get)();
        v[Axis] = value;
        (Rect(object).*Set)(v);
    }
};

template<int Axis>
struct AnchoredPositionProperty
{
    static float Read(Object& object) { return Rect(object).GetAnchoredPosition()[Axis]; }
    // The getter first takes over a pending plain move, so the component not being written is
    // current. Writing 5 to x at (2, 7) sets (5, 7).
    static void Write(Object& object, float value)
    {
        Vector2f v = Rect(object).GetAnchoredPosition();
        v[Axis] = value;
        Rect(object).SetAnchoredPosition(v);
    }
};

float ReadLocalZ(Object& object)
{
    return Rect(object).GetLocalPosition().z;
}

void WriteLocalZ(Object& object, float value)
{
    // Equal depth returns early there; a new one runs through AwakeFromLoad.
    Rect(object).SetLocalPositionZ(value);
}

template<class Property>
void Add(GenericPropertyBinding& binding, const char* name)
{
    binding.Register(name, TypeOf<float>(), &Property::Read, &Property::Write);
}

GenericPropertyBinding& RectTransformPropertyBinding()
{
    // A function static, so the address given to the animation module stays valid after start-up.
    static GenericPropertyBinding binding = [] {
        GenericPropertyBinding made;
        // Only z of the local position is offered, as x and y follow from the anchors and the
        // anchored position.
        made.Register("m_LocalPosition.z", TypeOf<float>(), &ReadLocalZ, &WriteLocalZ);
        Add<AnchoredPositionProperty<0>>(made, "m_AnchoredPosition.x");
        Add<AnchoredPositionProperty<1>>(made, "m_AnchoredPosition.y");
        Add<Vector2Property<&RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin, 0>>(made, "m_AnchorMin.x");
        Add<Vector2Property<&RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin, 1>>(made, "m_AnchorMin.y");
        Add<Vector2Property<&RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax, 0>>(made, "m_AnchorMax.x");
        Add<Vector2Property<&RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax, 1>>(made, "m_AnchorMax.y");
        Add<Vector2Property<&RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta, 0>>(made, "m_SizeDelta.x");
        Add<Vector2Property<&RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta, 1>>(made, "m_SizeDelta.y");
        Add<Vector2Property<&RectTransform::GetPivot, &RectTransform::SetPivot, 0>>(made, "m_Pivot.x");
        Add<Vector2Property<&RectTransform::GetPivot, &RectTransform::SetPivot, 1>>(made, "m_Pivot.y");
        return made;
    }();
    return binding;
}
} // namespace

void InitializeRectTransformAnimationBindingInterface()
{
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterIAnimationBinding(TypeOf<RectTransform>(), kRectTransformPropertyBinding,
                                             &RectTransformPropertyBinding());
}
