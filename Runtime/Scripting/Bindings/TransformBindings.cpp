/*
 * Exposes the native Transform and RectTransform to scripts. Each call resolves the script wrapper
 * to its native object through Self or RectSelf, then forwards to one native method. Vectors,
 * quaternions, rectangles and matrices travel through pointers supplied by the caller, while
 * numbers, flags and object wrappers are returned directly. No state is kept here between calls,
 * so the wrapper is resolved afresh each time. Both classes share the one table that
 * RegisterTransformBindings registers.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace
{
// Resolves a wrapper that must have a live native object. Use it where a missing object is an
// error; where null is a legal argument, as for a new parent, the bindings call GetPtr instead.
// The reference is meant for the current call and should not be stored.
Transform& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Transform>(self).GetReference();
}

// The RectTransform counterpart of Self. It raises when the native object is gone, and
// SetInsetAndSizeFromParentEdge below depends on that.
UI::RectTransform& RectSelf(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<UI::RectTransform>(self).GetReference();
}

// Copies the matrix as raw bytes, so the memory behind out must have room for a whole Matrix4x4f
// in the same element order. The source is a const reference, so a getter's result stays valid
// until the copy is done even if it is returned by value.
void CopyMatrix(const Matrix4x4f& matrix, Matrix4x4f* out)
{
    std::memcpy(static_cast<void*>(out), static_cast<const void*>(&matrix), sizeof(Matrix4x4f));
}

// ---- Transform ----

void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

// The new value arrives by pointer and is read without a null test, as in the other setters here,
// so the caller must always supply storage.
void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

// The result is called lossy because three scale factors cannot describe every world transform: a
// rotated child under an unevenly scaled parent can be sheared.
void Transform_CUSTOM_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetWorldScaleLossy();
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    CopyMatrix(Self(self).GetWorldToLocalMatrix(), value);
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    CopyMatrix(Self(self).GetLocalToWorldMatrix(), value);
}

// Takes a point from local to world space. For a transform at (10, 0, 0) with no rotation and a
// scale of 2, the point (1, 0, 0) becomes (12, 0, 0).
void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* value)
{
    *value = Self(self).TransformPoint(*point);
}

// The opposite direction of TransformPoint: with the same transform, (12, 0, 0) goes back to (1,
// 0, 0).
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* value)
{
    *value = Self(self).InverseTransformPoint(*point);
}

// The parent pointer goes to the wrapper lookup untested, so the case of a transform without a
// parent is left to ScriptingWrapperFor.
ScriptingObjectPtr Transform_Get_Custom_PropParentInternal(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetParent());
}

// Assigning the property keeps the world pose, which is the same as calling SetParent with
// worldPositionStays set to true.
void Transform_Set_Custom_PropParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Resolved in its own statement so that a bad self is reported before the parent is looked at.
    Transform& transform = Self(self);
    transform.SetParent(ScriptingObjectOfType<Transform>(parent).GetPtr(), Transform::kSetParentKeepWorldPose);
}

// The flag chooses which pose survives the move. Take a child at local (1, 0, 0) under a parent at
// (10, 0, 0), without rotation or scaling, that is detached. With true it stays at world (11, 0,
// 0) and its local position becomes (11, 0, 0); with false the local position stays (1, 0, 0), and
// so the world position changes to (1, 0, 0).
void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = Self(self);
    // GetPtr lets a null parent through to the native call, where Self would insist on an object.
    transform.SetParent(ScriptingObjectOfType<Transform>(parent).GetPtr(),
                        worldPositionStays ? Transform::kSetParentKeepWorldPose : Transform::kSetParentKeepLocalPose);
}

int Transform_Get_Custom_PropChildCount(ScriptingObjectPtr self)
{
    return Self(self).GetChildrenCount();
}

// Valid indices run from 0 to the child count minus one. With three children, 0 to 2 return a
// wrapper, while -1 and 3 raise; with no children every index raises.
ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int index)
{
    Transform& transform = Self(self);
    // The check has to stay ahead of the native GetChild, which returns a reference and so has no
    // null result with which to report a bad index.
    if (index < 0 || index >= transform.GetChildrenCount())
        Scripting::RaiseMonoException("Transform child out of bounds");
    return Scripting::ScriptingWrapperFor(&transform.GetChild(index));
}

// Index 0 is the first place among the siblings.
void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self)
{
    Self(self).SetSiblingIndexInternal(0, true);
}

// Unlike SetParent, a null parent is an error here, because the argument goes through Self. A
// transform also counts as a child of itself.
bool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Resolving self first fixes the order of the checks; as two arguments of one call, either
    // could be evaluated first.
    Transform& transform = Self(self);
    return IsChildOrSameTransform(transform, Self(parent));
}

// Reading does not reset the flag here. A script that wants to notice the next change sets it to
// false through the setter below.
bool Transform_Get_Custom_PropHasChanged(ScriptingObjectPtr self)
{
    return Self(self).GetHasChangedDeprecated();
}

void Transform_Set_Custom_PropHasChanged(ScriptingObjectPtr self, bool changed)
{
    Self(self).SetHasChangedDeprecated(changed);
}

// ---- RectTransform ----

void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = RectSelf(self).GetRect();
}

void RectTransform_CUSTOM_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchorMin();
}

// The value is passed on as given. No clamping and no comparison with the maximum anchor takes
// place at this level.
void RectTransform_CUSTOM_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value)
{
    RectSelf(self).SetAnchorMin(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchorMax();
}

void RectTransform_CUSTOM_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value)
{
    RectSelf(self).SetAnchorMax(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchoredPosition();
}

void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value)
{
    RectSelf(self).SetAnchoredPosition(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectSelf(self).GetSizeDelta();
}

void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value)
{
    RectSelf(self).SetSizeDelta(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* value)
{
    *value = RectSelf(self).GetPivot();
}

void RectTransform_CUSTOM_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value)
{
    RectSelf(self).SetPivot(*value);
}

// The edge is forwarded as a plain integer without a range check here. The native call reports
// false when the object did not survive it, so the first reference must not be used afterwards.
// The second RectSelf call starts again from the script wrapper, and its only purpose is to raise.
void RectTransform_CUSTOM_SetInsetAndSizeFromParentEdge(ScriptingObjectPtr self, int32_t edge, float inset, float size)
{
    // Destroyed on the way: raises as the script's next step would have.
    if (!RectSelf(self).SetInsetAndSizeFromParentEdge(edge, inset, size))
        RectSelf(self);
}

// Each row ties a script method name to the function that serves it. The runtime matches by the
// text, so renaming the script method means changing its string, and a new binding has no effect
// until it has a row here.
const InternalCallEntry kTransformCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_position", Transform_CUSTOM_INTERNAL_get_position),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_localPosition", Transform_CUSTOM_INTERNAL_get_localPosition),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_set_localPosition", Transform_CUSTOM_INTERNAL_set_localPosition),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_rotation", Transform_CUSTOM_INTERNAL_get_rotation),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_localRotation", Transform_CUSTOM_INTERNAL_get_localRotation),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_set_localRotation", Transform_CUSTOM_INTERNAL_set_localRotation),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_localScale", Transform_CUSTOM_INTERNAL_get_localScale),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_set_localScale", Transform_CUSTOM_INTERNAL_set_localScale),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_lossyScale", Transform_CUSTOM_INTERNAL_get_lossyScale),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_worldToLocalMatrix", Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_get_localToWorldMatrix", Transform_CUSTOM_INTERNAL_get_localToWorldMatrix),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_CALL_TransformPoint", Transform_CUSTOM_INTERNAL_CALL_TransformPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::INTERNAL_CALL_InverseTransformPoint", Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::get_parentInternal", Transform_Get_Custom_PropParentInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::set_parentInternal", Transform_Set_Custom_PropParentInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::SetParent", Transform_CUSTOM_SetParent),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::get_childCount", Transform_Get_Custom_PropChildCount),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::GetChild", Transform_CUSTOM_GetChild),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::SetAsFirstSibling", Transform_CUSTOM_SetAsFirstSibling),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::IsChildOf", Transform_CUSTOM_IsChildOf),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::get_hasChanged", Transform_Get_Custom_PropHasChanged),
    VORLA_ICALL_ENTRY("VorlaEngine.Transform::set_hasChanged", Transform_Set_Custom_PropHasChanged),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_rect", RectTransform_CUSTOM_INTERNAL_get_rect),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_anchorMin", RectTransform_CUSTOM_INTERNAL_get_anchorMin),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_set_anchorMin", RectTransform_CUSTOM_INTERNAL_set_anchorMin),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_anchorMax", RectTransform_CUSTOM_INTERNAL_get_anchorMax),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_set_anchorMax", RectTransform_CUSTOM_INTERNAL_set_anchorMax),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_anchoredPosition", RectTransform_CUSTOM_INTERNAL_get_anchoredPosition),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_set_anchoredPosition", RectTransform_CUSTOM_INTERNAL_set_anchoredPosition),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_sizeDelta", RectTransform_CUSTOM_INTERNAL_get_sizeDelta),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_set_sizeDelta", RectTransform_CUSTOM_INTERNAL_set_sizeDelta),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_get_pivot", RectTransform_CUSTOM_INTERNAL_get_pivot),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::INTERNAL_set_pivot", RectTransform_CUSTOM_INTERNAL_set_pivot),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransform::SetInsetAndSizeFromParentEdge", RectTransform_CUSTOM_SetInsetAndSizeFromParentEdge),
};
} // namespace

// The table has static storage, so it remains valid after this function returns.
void RegisterTransformBindings()
{
    RegisterInternalCallTable(kTransformCalls);
}
