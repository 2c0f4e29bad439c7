/*
 * Keeps the set of clippers that the rebuild pass runs, and computes the clip rectangle that
 * nested rectangular masks share. Clippers enter and leave through the static register calls,
 * which reach one instance held in the script class's static data, and the cull step calls
 * PerformClipping on the set's members through the interface. The rectangle side is independent of
 * the set: it folds the masks' canvas rectangles into one overlap and reports whether any area is
 * left. The tables at the end of the unnamed namespace bind these functions to their script
 * classes, with thin wrappers where the managed signature differs from the native one.
 */
#include "Scripts/UI/Core/ClipperRegistry.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Scripts/UI/Core/RectMask2D.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::RectScript;

// Laid over the class's static data block, so its size and offsets must agree with the static size
// and the s_Instance entry given in the tables below.
struct ClipperRegistryStatics
{
    ClipperRegistryScript* s_Instance;
};

ClipperRegistryStatics& Statics()
{
    static DravikClass* const klass = UIClass("ClipperRegistry");
    return *static_cast<ClipperRegistryStatics*>(dravik_class_get_static_data(klass));
}

// Serves both as the script constructor and as the native one called by ClipperRegistryInstance,
// so the set exists whichever way the object is made.
void Construct(ClipperRegistryScript* self)
{
    self->m_Clippers = NewIndexedSet(UIClass("IClipper"));
}

void CullManaged(ClipperRegistryScript* self)
{
    ClipperRegistryCull(self);
}

RectScript RectIntersectManaged(RectScript a, RectScript b)
{
    return ClippingRectIntersect(a, b);
}

// The managed entry takes a list of masks rather than rectangles: each mask is turned into its
// canvas rectangle first, and the native fold then sees only plain values. A null list or a null
// mask in it raises.
RectScript FindCullAndClipWorldRectManaged(DravikObject* rectMaskParents, bool& validRect)
{
    dravik_raise_if_null(rectMaskParents);
    const int32_t count = dravik_list_count(rectMaskParents);
    dynamic_array<RectScript> canvasRects(kMemTempAlloc);
    // The list's count is the exact number of pushes, so the temporary array is sized once.
    canvasRects.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        auto* mask = *static_cast<RectMask2DScript**>(dravik_list_element_addr(rectMaskParents, i));
        dravik_raise_if_null(mask);
        canvasRects.push_back(RectMask2DCanvasRect(mask));
    }
    return ClippingFindCullAndClipRect(std::span<const RectScript>(canvasRects.data(), canvasRects.size()), validRect);
}

constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;

const DravikMethodDefinition kClipperMethods[] = {
    {"PerformClipping", "System.Void", "", kAbstract, nullptr},
};
const DravikMethodDefinition kClippableMethods[] = {
    {"get_gameObject", "VorlaEngine.GameObject", "", kAbstract | kDravikMethodSpecialName, nullptr},
    {"RecalculateClipping", "System.Void", "", kAbstract, nullptr},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAbstract | kDravikMethodSpecialName, nullptr},
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kAbstract, nullptr},
    {"SetClipRect", "System.Void", "VorlaEngine.Rect,System.Boolean", kAbstract, nullptr},
};
// The offsets are relative to two different blocks: s_Instance to the static data, m_Clippers to
// the object itself.
const DravikFieldDefinition kRegistryFields[] = {
    {"s_Instance", "VorlaEngine.UI.ClipperRegistry", offsetof(ClipperRegistryStatics, s_Instance), kDravikFieldPrivate | kDravikFieldStatic},
    {"m_Clippers", "VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.IClipper>", offsetof(ClipperRegistryScript, m_Clippers),
     kDravikFieldPrivate | kDravikFieldInitOnly},
};
const DravikMethodDefinition kRegistryMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_instance", "VorlaEngine.UI.ClipperRegistry", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&ClipperRegistryInstance>},
    {"Cull", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&CullManaged>},
    {"Register", "System.Void", "VorlaEngine.UI.IClipper", kPublicStatic, DravikThunkFor<&ClipperRegistryRegister>},
    {"Unregister", "System.Void", "VorlaEngine.UI.IClipper", kPublicStatic, DravikThunkFor<&ClipperRegistryUnregister>},
};
const DravikMethodDefinition kClippingMethods[] = {
    {"FindCullAndClipWorldRect", "VorlaEngine.Rect",
     "System.Collections.Generic.List`1<VorlaEngine.UI.RectMask2D>,System.Boolean&", kPublicStatic,
     DravikThunkFor<&FindCullAndClipWorldRectManaged>},
    {"RectIntersect", "VorlaEngine.Rect", "VorlaEngine.Rect,VorlaEngine.Rect", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&RectIntersectManaged>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "IClipper", nullptr, kInterface, 0, {}, kClipperMethods},
    {kUINamespace, "IClippable", nullptr, kInterface, 0, {}, kClippableMethods},
    {kUINamespace, "ClipperRegistry", nullptr, kDravikClassPublic, sizeof(ClipperRegistryScript), kRegistryFields, kRegistryMethods, {}, {},
     nullptr, sizeof(ClipperRegistryStatics)},
    {kUINamespace, "Clipping", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kClippingMethods},
};
} // namespace

ClipperRegistryScript* ClipperRegistryInstance()
{
    ClipperRegistryStatics& statics = Statics();
    if (statics.s_Instance == nullptr)
    {
        auto* instance = reinterpret_cast<ClipperRegistryScript*>(dravik_object_new(UIClass("ClipperRegistry")));
        // The set is built before the instance is stored, so a caller that finds s_Instance filled
        // can use m_Clippers without a test.
        Construct(instance);
        statics.s_Instance = instance;
    }
    return statics.s_Instance;
}

void ClipperRegistryRegister(DravikObject* clipper)
{
    if (clipper == nullptr)
        return;
    IndexedSetAddUnique(ClipperRegistryInstance()->m_Clippers, clipper);
}

void ClipperRegistryUnregister(DravikObject* clipper)
{
    // Goes through the instance getter, so an unregister that comes first creates an empty
    // registry and then removes from it.
    IndexedSetRemove(ClipperRegistryInstance()->m_Clippers, clipper);
}

void ClipperRegistryCull(ClipperRegistryScript* registry)
{
    static DravikMethod* const performClipping = UIMethod("IClipper", "PerformClipping", 0);
    for (int32_t i = 0; i < IndexedSetCount(registry->m_Clippers); ++i)
        CallVirtual(performClipping, IndexedSetGet(registry->m_Clippers, i));
}

// Works on edges rather than sizes: the larger of the minima and the smaller of the maxima. For
// (0, 0, 100, 100) and (50, 20, 100, 50) the edges are x 50 to 100 and y 20 to 70, which gives
// (50, 20, 50, 50).
RectScript ClippingRectIntersect(RectScript a, RectScript b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    // Equal edges pass this test, so touching rectangles keep their position with a zero size; the
    // caller below decides that such a result has no area.
    if (xMax >= xMin && yMax >= yMin)
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

RectScript ClippingFindCullAndClipRect(std::span<const RectScript> canvasRects, bool& valid)
{
    valid = false;
    if (canvasRects.empty())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    RectScript compound = canvasRects[0];
    // A compound that has lost its width or height cannot regain it, since each step can only move
    // the edges inward. The loop therefore needs no early exit to be right, and a single rectangle
    // skips it and is judged by its own size.
    for (size_t i = 1; i < canvasRects.size(); ++i)
        compound = ClippingRectIntersect(compound, canvasRects[i]);
    // Both the zero rectangle of masks that lie apart and the thin one of masks that touch end
    // here, with valid still false from the start.
    if (compound.m_Width <= 0.0f || compound.m_Height <= 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    valid = true;
    return compound;
}

std::span<const DravikClassDefinition> GetClippingScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
