/*
 * Backs the script classes for culling groups, GUI layers, gradients and animation curves with
 * native calls. Gradients and curves follow one life cycle: Init allocates a native record and
 * stores its address in the script object, and Cleanup later frees it on the finalizer thread.
 * Culling groups are freed by Dispose, or passed to the main thread if the finalizer finds one
 * still attached. Two counters follow the live curves and gradients and can be read from outside.
 * GUI layer hit tests are forwarded through a hook that may be absent.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"
#include "Runtime/Scripting/Bindings/Graphics/GUILayerBindingHooks.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Utilities/Seam.h"

#include <algorithm>
#include <atomic>
#include <cstring>

VORLA_DEFINE_SEAM(GUILayerBindingHooks)

namespace
{
// Atomic because Init raises the counts while Cleanup lowers them on the finalizer thread. Relaxed
// order is enough, since no other data is published through them.
std::atomic<int> gCurves{0};
std::atomic<int> gGradients{0};

// Script classes that own a native record keep its address first, right
// after the object header.
template<class T>
T*& RecordField(ScriptingObjectPtr self)
{
    // Returns a reference to the slot, so callers can read, fill or clear it in place. There is no
    // null test here; callers check self first.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
}

// ---- CullingGroup ----

void CullingGroup_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    CullingGroup*& group = RecordField<CullingGroup>(Scripting::RaiseIfNull(self));
    // An empty slot means the group was already released, so a repeated Dispose does nothing.
    if (group == nullptr)
        return;
    VORLA_DELETE(group, kMemCulling);
    // Clearing the slot is what makes a later Dispose or FinalizerFailure stop at its null test
    // instead of freeing the group twice.
    group = nullptr;
}

// Runs on the finalizer thread while the main thread may be culling: the
// group is handed to the main thread instead of leaving the manager here.
void CullingGroup_CUSTOM_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    CullingGroup*& group = RecordField<CullingGroup>(Scripting::RaiseIfNull(self));
    if (group == nullptr)
        return;
    CullingGroupManager::DestroyOnMainThread(group);
    // The main thread now owns the group, so the script object must no longer point to it.
    group = nullptr;
}

// ---- GUILayer ----

// The position is a Vector3 passed by reference; its z is not used.
ScriptingObjectPtr GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const void* position)
{
    Object* layer = ScriptingObjectOfType<Object>(self).GetReference();
    const GUILayerBindingHooks& hooks = GetGUILayerBindingHooks();
    // Without a registered hook or a position the test counts as a miss and returns null.
    if (hooks.hitTest == nullptr || position == nullptr)
        return nullptr;
    float xy[2];
    // Copies the first two floats only, 8 bytes, which leaves z unread.
    std::memcpy(xy, position, sizeof(xy));
    return layer != nullptr ? hooks.hitTest(*layer, xy[0], xy[1]) : nullptr;
}

// ---- Gradient ----

void Gradient_CUSTOM_Init(ScriptingObjectPtr self)
{
    RecordField<Gradient>(Scripting::RaiseIfNull(self)) = VORLA_NEW(Gradient, kMemDefault)();
    gGradients.fetch_add(1, std::memory_order_relaxed);
}

// Runs on the finalizer thread.
void Gradient_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    // An object whose Init never stored a record is skipped, so the count falls only for gradients
    // that were counted.
    if (self == nullptr || RecordField<Gradient>(self) == nullptr)
        return;
    VORLA_DELETE(RecordField<Gradient>(self), kMemDefault);
    gGradients.fetch_sub(1, std::memory_order_relaxed);
}

// ---- AnimationCurve ----

// The script keyframe: time, value, inSlope, outSlope.
static_assert(sizeof(AnimationCurve::Keyframe) == 16);

// Replaces the curve's keys with a copy sorted by time; the script array itself is not reordered.
// Keys at times 2, 0, 1 are stored as 0, 1, 2. The sort is stable, so keys with equal times keep
// the order the script gave them.
void SetKeysOnAnimationCurve(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    const uint32_t count = GetScriptingArraySize(keys);
    dynamic_array<AnimationCurve::Keyframe> sorted(kMemTempAlloc);
    sorted.resize_uninitialized(count);
    // An empty array has no element 0 to take the address of, so the copy is skipped and the curve
    // ends up with no keys.
    if (count != 0)
        std::memcpy(sorted.data(), scripting_array_element_ptr(keys, 0, sizeof(AnimationCurve::Keyframe)),
                    count * sizeof(AnimationCurve::Keyframe));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AnimationCurve::Keyframe& a, const AnimationCurve::Keyframe& b) { return a.time < b.time; });
    curve.Assign(sorted.begin(), sorted.end());
    // Anything cached from the previous keys no longer fits the curve.
    curve.InvalidateCache();
}

void AnimationCurve_CUSTOM_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    // No keys, clamped on both sides, Euler order ZXY, an empty cache.
    AnimationCurve* curve = VORLA_NEW(AnimationCurve, kMemDefault)(kMemDefault);
    // The curve is attached before its keys are set, so from here on Cleanup can find and free it.
    RecordField<AnimationCurve>(Scripting::RaiseIfNull(self)) = curve;
    gCurves.fetch_add(1, std::memory_order_relaxed);
    SetKeysOnAnimationCurve(*curve, keys);
}

// Runs on the finalizer thread.
void AnimationCurve_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr || RecordField<AnimationCurve>(self) == nullptr)
        return;
    VORLA_DELETE(RecordField<AnimationCurve>(self), kMemDefault);
    gCurves.fetch_sub(1, std::memory_order_relaxed);
}

const InternalCallEntry kGraphicsObjectCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.CullingGroup::Dispose", CullingGroup_CUSTOM_Dispose),
    VORLA_ICALL_ENTRY("VorlaEngine.CullingGroup::FinalizerFailure", CullingGroup_CUSTOM_FinalizerFailure),
    VORLA_ICALL_ENTRY("VorlaEngine.GUILayer::INTERNAL_CALL_HitTest", GUILayer_CUSTOM_INTERNAL_CALL_HitTest),
    VORLA_ICALL_ENTRY("VorlaEngine.Gradient::Init", Gradient_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.Gradient::Cleanup", Gradient_CUSTOM_Cleanup),
    VORLA_ICALL_ENTRY("VorlaEngine.AnimationCurve::Init", AnimationCurve_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.AnimationCurve::Cleanup", AnimationCurve_CUSTOM_Cleanup),
};
} // namespace

int GetScriptAnimationCurveCount()
{
    return gCurves.load(std::memory_order_relaxed);
}

// A snapshot: the finalizer thread may lower the count right after it is read.
int GetScriptGradientCount()
{
    return gGradients.load(std::memory_order_relaxed);
}

void RegisterGraphicsObjectBindings()
{
    RegisterInternalCallTable(kGraphicsObjectCalls);
}
