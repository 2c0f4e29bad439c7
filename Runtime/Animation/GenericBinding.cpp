/*
 * Gives bindings a sort order and a test for sharing a value slot. Both go through BindingKind, so
 * a quaternion and an Euler curve of one transform meet as the same property. The order compares
 * script instance IDs alone, while the slot test goes on to compare the classes of the resolved
 * scripts, so two bindings the order keeps apart can still share a slot. Neither looks at
 * intCurve.
 */
#include "Runtime/Animation/GenericBinding.h"

#include "Runtime/Mono/MonoScript.h"

namespace VorlaEngine
{
namespace Animation
{
bool operator<(const GenericBinding& a, const GenericBinding& b)
{
    const bool aTransform = IsTransformBinding(a);
    const bool bTransform = IsTransformBinding(b);
    // Two transform bindings of the same kind and path are equivalent here, whatever their other
    // fields hold.
    if (aTransform && bTransform)
    {
        const uint32_t aKind = BindingKind(a.attribute);
        const uint32_t bKind = BindingKind(b.attribute);
        if (aKind != bKind)
            return aKind < bKind;
        return a.pathHash < b.pathHash;
    }
    if (aTransform != bTransform)
        return aTransform;

    if (a.persistentTypeID != b.persistentTypeID)
        return a.persistentTypeID < b.persistentTypeID;
    if (a.pptrCurve != b.pptrCurve)
        return a.pptrCurve < b.pptrCurve;
    if (a.customBindingType != b.customBindingType)
        return a.customBindingType < b.customBindingType;
    if (a.pathHash != b.pathHash)
        return a.pathHash < b.pathHash;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return BindingKind(a.attribute) < BindingKind(b.attribute);
}

// Equal IDs match before any script is resolved. A script that does not resolve matches nothing
// but its own ID.
static bool SameScriptClass(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b)
{
    if (a.GetInstanceID() == b.GetInstanceID())
        return true;
    if (a.IsNull() || b.IsNull())
        return false;
    const MonoScript* scriptA = dynamic_instanceID_cast<MonoScript>(a.GetInstanceID());
    const MonoScript* scriptB = dynamic_instanceID_cast<MonoScript>(b.GetInstanceID());
    return scriptA != nullptr && scriptB != nullptr && scriptA->GetClass() == scriptB->GetClass();
}

bool GenericBindingValueArrayUnique::operator()(const GenericBinding& a, const GenericBinding& b) const
{
    if (a.pathHash != b.pathHash)
        return false;
    if (BindingKind(a.attribute) != BindingKind(b.attribute) || a.persistentTypeID != b.persistentTypeID)
        return false;
    // An Euler binding keeps its rotation order there; a quaternion has none.
    const bool bothRotations = IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute);
    // With attributes 2 and 4, a customBindingType of 0 against 3 still matches; with attribute 1
    // on both sides it does not.
    if (!bothRotations && a.customBindingType != b.customBindingType)
        return false;
    if (a.pptrCurve != b.pptrCurve)
        return false;
    return SameScriptClass(a.script, b.script);
}

} // namespace Animation
} // namespace VorlaEngine
